#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// A download stopped by the shutdown: its file's data reaches the disk before the list that
// records its parts as fetched replaces the old one, so a power cut never leaves a claimed
// range of zeros.
TEST(FlushBeforeClaimITest, AShutdownFlushesTheStoppedFileBeforeTheListClaimsIt) {
  ASSERT_EQ(std::system("test -x /usr/bin/strace"), 0) << "strace is not installed";
  TempDir dir;
  const std::string home = dir.path() + "/home";
  const std::string downloads = dir.path() + "/downloads";
  NginxServer nginx(MORVEX_TEST_SERVERS);
  std::string content(8 * 1024 * 1024, '\0');
  std::mt19937 random(11);
  for (char& c : content) c = static_cast<char>(random());
  WriteFileText(nginx.WwwDir() + "/files/flushed.zip", content);
  ASSERT_EQ(std::system(("mkdir -p '" + home + "' '" + downloads + "'").c_str()), 0);
  WriteFileText(home + "/options.xml", "<Options Version=\"1.0\">\r\n <DownloadDir>" + downloads +
                                           "</DownloadDir>\r\n</Options>\r\n");
  setenv("HOME", dir.path().c_str(), 1);
  // LeakSanitizer cannot stop the threads of a traced process at its exit.
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
  const auto log = [&] { return ReadFileText(home + "/morvex.log"); };

  ChildProcess morvex(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor([&] { return log().find("Application Launched") != std::string::npos; }, 20s))
      << log();
  const std::string trace = dir.path() + "/trace.txt";
  ChildProcess strace("/usr/bin/strace",
                      {"-f", "-y", "-e", "trace=pwrite64,fdatasync,rename,renameat,renameat2", "-o",
                       trace, "-p", std::to_string(morvex.pid())},
                      dir.path() + "/strace.txt");
  ASSERT_TRUE(WaitFor(
      [&] {
        return ReadFileText(dir.path() + "/strace.txt").find("attached") != std::string::npos;
      },
      10s));
  ChildProcess hand(MORVEX_BINARY, {"--home", home, nginx.Url("/slow/flushed.zip")});
  ASSERT_EQ(hand.wait(10s), 0);
  // Some data in the file, far from all of it.
  ASSERT_TRUE(WaitFor(
      [&] {
        return log().find("flushed.zip") != std::string::npos &&
               ReadFileText(downloads + "/flushed.zip").find_first_not_of('\0') !=
                   std::string::npos;
      },
      20s))
      << log();
  morvex.signal(SIGTERM);
  ASSERT_EQ(morvex.wait(20s), 0) << log();
  ASSERT_TRUE(strace.wait(10s).has_value());

  // The file's last write, then its flush, then the list renamed into place (earlier saves
  // claim only what their own flush covered).
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(trace));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto has = [&](size_t at, const char* call, const char* name) {
    return lines[at].find(call) != std::string::npos && lines[at].find(name) != std::string::npos;
  };
  size_t lastWrite = lines.size();
  for (size_t at = 0; at < lines.size(); ++at)
    if (has(at, "pwrite64(", "/flushed.zip>")) lastWrite = at;
  ASSERT_LT(lastWrite, lines.size()) << "no write traced";
  bool flushed = false;
  for (size_t at = lastWrite + 1; at < lines.size(); ++at) {
    flushed = flushed || has(at, "fdatasync(", "/flushed.zip>");
    if (has(at, "rename", "/options.xml\"")) {
      EXPECT_TRUE(flushed) << "the list was renamed before the file was flushed: " << lines[at];
      return;
    }
  }
  ADD_FAILURE() << "no list written after the stop";
}

}  // namespace
