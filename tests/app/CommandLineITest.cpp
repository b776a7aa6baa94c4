#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

struct AnswerCase {
  std::vector<std::string> args;
  int status;
  std::vector<std::string> printed;
};

// What a user types first: help and version answer and succeed, a wrong option says where to
// look. Each case runs the real binary, with nothing around it (no home, no display).
TEST(CommandLineITest, HelpVersionAndUnknownOptionsAnswer) {
  const std::vector<std::string> help = {"Usage: morvex", "--once",
                                         "--project",     "--send",
                                         "--mirror URL",  "--set-remote-password",
                                         "--home DIR",    "Example: morvex --once",
                                         "-h, --help",    "-V, --version"};
  const std::vector<std::string> version = {"morvex " MORVEX_VERSION_TEXT "\n",
                                            "OpenSSL: ", "Qt: ", "PCRE2: ", "expat: "};
  const std::vector<std::string> hint = {"Try 'morvex --help' for more information."};
  const std::vector<AnswerCase> cases = {
      {{"--help"}, 0, help},
      {{"-h"}, 0, help},
      {{"--once", "--help"}, 0, help},
      {{"--version"}, 0, version},
      {{"-V"}, 0, version},
      {{"--bogus"}, 2, {"morvex: unknown option --bogus\n", hint[0]}},
      {{"-x"}, 2, {"unknown option -x", hint[0]}},
      {{"--dir", "d"}, 2, {"--dir goes with --once", hint[0]}},
      {{"--once", "--tries", "0"}, 2, {"--tries needs a number from 1 to 10000", hint[0]}},
      {{"--tries", "2", "http://127.0.0.1/f"},
       2,
       {"go with --once, --project or --mirror", hint[0]}},
      {{"--once", "--ca-certificate", "/nonexistent/ca.pem", "http://127.0.0.1/f"},
       2,
       {"--ca-certificate /nonexistent/ca.pem: No such file or directory", hint[0]}},
      {{"--once", "--ca-certificate", MORVEX_TEST_SERVERS "/nginx.sh", "http://127.0.0.1/f"},
       2,
       {"nginx.sh: holds no PEM certificate", hint[0]}},
      // Without a display there is no dialog to open: it says so instead of running on.
      {{"--options"}, 1, {"morvex: --options opens the options dialog, which needs a display"}},
  };
  TempDir dir;
  setenv("HOME", dir.path().c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const AnswerCase& c : cases) {
    const std::string out = dir.file("out");
    ChildProcess morvex(MORVEX_BINARY, c.args, out);
    EXPECT_EQ(morvex.wait(20s), c.status) << c.args[0];
    const std::string text = ReadFileText(out);
    for (const std::string& expected : c.printed) {
      EXPECT_NE(text.find(expected), std::string::npos) << c.args[0] << ": " << text;
    }
    // An answer, not a start: nothing was created in the default home.
    EXPECT_FALSE(std::ifstream(dir.path() + "/.local/share/morvex/options.xml")) << c.args[0];
  }
}

}  // namespace
