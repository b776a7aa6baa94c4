/*
 * Runs each shell command from the README's quick-start section against loopback servers and
 * checks what it did. QuickStartCommands cuts the section out of the README and keeps the lines of
 * its ```sh blocks. The test matches each line to an Example by a marks substring, rewrites the
 * example host and every morvex call, and runs the line through /bin/sh in the work directory. It
 * then hands the captured output to that example's check. The README's line count must equal the
 * number of examples.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "net/HttpUrl.h"
#include "support/Bytes.h"
#include "support/InnServer.h"
#include "support/NginxServer.h"
#include "support/NzbPosting.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The shell lines of the README's quick start (its ```sh blocks), comments cut off.
std::vector<std::string> QuickStartCommands() {
  const std::string readme = ReadFileText(MORVEX_TEST_SERVERS "/../../README.md");
  const size_t begin = readme.find("\n## Quick start\n");
  if (begin == std::string::npos) return {};
  // With no later "## " heading, find returns npos, so the length is huge and substr simply runs
  // to the end of the README.
  const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
  std::vector<std::string> commands;
  bool inBlock = false;
  size_t start = 0;
  for (size_t end = section.find('\n'); end != std::string::npos;
       start = end + 1, end = section.find('\n', start)) {
    std::string line = section.substr(start, end - start);
    // Any fence line switches state: "```sh" opens a block, while a closing ``` or a fence of
    // another language closes it.
    if (line.starts_with("```")) {
      inBlock = line == "```sh";
      continue;
    }
    if (!inBlock) continue;
    // "morvex x  # note" becomes "morvex x  ", and the next line then strips the trailing blanks.
    // A line without " #" gets npos and stays whole.
    line = line.substr(0, line.find(" #"));
    // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
    // erased and the line is skipped below.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) commands.push_back(line);
  }
  return commands;
}

struct Example {
  // A command containing this substring is checked by this example.
  const char* marks;  // what the README's line holds
  std::function<void(const std::string& output)> check;
};

// Each command of the quick start, run as written but against loopback servers: the example
// host is a local nginx over TLS (its CA trusted through SSL_CERT_FILE), the news server a local
// INN, and morvex gets a home of its own. A README example that no longer works fails here.
TEST(ReadmeQuickStartITest, EveryExampleRunsAsWritten) {
  TempDir dir;
  NginxServer server{MORVEX_TEST_SERVERS};
  InnServer inn{MORVEX_TEST_SERVERS};
  const std::string home = dir.file("home");
  const std::string work = dir.file("work");
  const std::string down = dir.file("down");
  fs::create_directories(home);
  fs::create_directories(work);
  setenv("HOME", dir.path().c_str(), 1);
  setenv("SSL_CERT_FILE", server.CaFile().c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <DownloadDir>" + down +
                    "</DownloadDir>\r\n <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" "
                    "Address=\"127.0.0.1\" Port=\"" +
                    std::to_string(inn.Port()) + "\"/>\r\n </NntpHosts>\r\n</Options>\r\n");

  const std::string iso = RandomBytes(300'000, 7);
  WriteFileText(server.WwwDir() + "/file.iso", iso);
  fs::create_directories(server.WwwDir() + "/docs");
  WriteFileText(server.WwwDir() + "/docs/index.html",
                "<a href=\"guide.html\">guide</a> <img src=\"logo.png\">");
  WriteFileText(server.WwwDir() + "/docs/guide.html", "<a href=\"index.html\">back</a>");
  WriteFileText(server.WwwDir() + "/docs/logo.png", "png");
  NzbPosting posted("posted.bin", RandomBytes(500'000, 8), 200'000);
  posted.Post(inn);
  WriteFileText(work + "/posts.nzb", NzbDocument({posted.NzbFile()}));
  const std::string site =
      work + "/sites/127.0.0.1_" + std::to_string(THttpUrl::Parse(server.SecureUrl("/")).Port);

  const std::vector<Example> examples = {
      {"--once https://",
       [&](const std::string&) { EXPECT_TRUE(SameBytes(ReadFileText(down + "/file.iso"), iso)); }},
      {"--mirror https://",
       [&](const std::string&) {
         for (const char* name : {"index.html", "guide.html", "logo.png"}) {
           EXPECT_TRUE(fs::is_regular_file(site + "/docs/" + name)) << name;
         }
       }},
      {".nzb",
       [&](const std::string&) {
         EXPECT_TRUE(SameBytes(ReadFileText(down + "/posts/posted.bin"), posted.data));
       }},
      {"| morvex --set-remote-password",
       [&](const std::string& output) {
         EXPECT_NE(output.find("http://127.0.0.1:"), std::string::npos) << output;
       }},
  };
  const std::vector<std::string> commands = QuickStartCommands();
  ASSERT_EQ(commands.size(), examples.size()) << "the quick start's ```sh lines changed";
  // Every morvex call gets this quoted binary and the temporary home, whose options.xml sends
  // downloads to `down` and NNTP to the local INN.
  const std::string morvex = "'" MORVEX_BINARY "' --home '" + home + "' ";
  for (const std::string& command : commands) {
    const Example* example = nullptr;
    for (const Example& e : examples) {
      // There is no break, so if several marks match, the last matching example wins.
      if (command.find(e.marks) != std::string::npos) example = &e;
    }
    ASSERT_NE(example, nullptr) << "no check for the README's example: " << command;
    std::string line =
        std::regex_replace(command, std::regex("https://example\\.org/"), server.SecureUrl("/"));
    // Matching after "| " as well rewrites the receiving side of a pipe, and $1 keeps that pipe.
    line = std::regex_replace(line, std::regex("(^|\\| )morvex "), "$1" + morvex);
    const std::string output = dir.file("output.txt");
    // Runs from `work` so that relative paths such as posts.nzb and sites/ resolve there.
    ChildProcess shell("/bin/sh", {"-c", "cd '" + work + "' && " + line}, output);
    EXPECT_EQ(shell.wait(120s), 0) << command << "\n" << ReadFileText(output);
    example->check(ReadFileText(output));
  }
}

}  // namespace
