#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/NntpFakeServer.h"
#include "support/Bytes.h"
#include "support/InnServer.h"
#include "support/NzbPosting.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/YencEncoder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const InnServer& Inn() {
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

// NZB files given to the running program: at its start, handed over by a second one, and
// resumed from the news list after the program was killed.
class NzbListProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("HOME", dir.path().c_str(), 1); }
  void Home(int port, const std::string& attributes) {
    fs::create_directories(home);
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <DownloadDir>" + down +
                      "</DownloadDir>\r\n <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" "
                      "Address=\"127.0.0.1\" Port=\"" +
                      std::to_string(port) + "\" " + attributes +
                      "/>\r\n </NntpHosts>\r\n <NntpTimeOut>10000</NntpTimeOut>\r\n</Options>\r\n");
  }
  std::string WriteNzb(const NzbPosting& file) {
    WriteFileText(nzb, NzbDocument({file.NzbFile()}));
    return nzb;
  }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  bool Launched() const { return Log().find("Application Launched") != std::string::npos; }

  TempDir dir;
  std::string home = dir.path() + "/home";
  std::string down = dir.path() + "/down/";
  std::string nzb = dir.path() + "/the post.nzb";
  std::string output = dir.path() + "/output.txt";
  std::string folder = down + "the post/";
};

TEST_F(NzbListProcessTest, AnNzbHandedToTheRunningProgramIsDownloaded) {
  NzbPosting file("handed.bin", RandomBytes(500'000, 21), 200'000);
  file.Post(Inn());
  Home(Inn().Port(), "Connections=\"2\"");
  ChildProcess first(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor([&] { return Launched(); }, 20s)) << Log();

  ChildProcess second(MORVEX_BINARY, {"--home", home, WriteNzb(file)});
  EXPECT_EQ(second.wait(10s), 0);
  EXPECT_TRUE(WaitFor([&] { return ReadFileText(folder + "handed.bin") == file.data; }, 60s))
      << Log();

  // A malformed one: a line from the second program, nothing added.
  const std::string bad = dir.path() + "/bad.nzb";
  WriteFileText(bad, "<nzb><file subject=\"x\">");
  ChildProcess third(MORVEX_BINARY, {"--home", home, bad}, output);
  EXPECT_EQ(third.wait(10s), 1);
  EXPECT_NE(ReadFileText(output).find("bad.nzb: "), std::string::npos) << ReadFileText(output);
  EXPECT_FALSE(fs::exists(down + "bad"));

  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(20s), 0);
  EXPECT_FALSE(fs::exists(home + "/Spool/nzb/bad.nzb"));
}

TEST_F(NzbListProcessTest, AKilledProgramFinishesTheNzbFromItsListAtTheNextStart) {
  NzbPosting file("resumed.bin", RandomBytes(2'000'000, 22), 200'000);
  // INN never gets the first three: the next start must not ask for them again.
  file.Post(Inn(), {1, 2, 3});
  // The first run gets three segments, then its server goes silent and it is killed.
  std::atomic<int> served{0};
  NntpFakeServer stalling("200 slow\r\n", [&](const std::string& command) -> std::string {
    if (command.rfind("BODY <", 0) != 0) return "200 ok\r\n";
    const std::string id = command.substr(6, command.size() - 7);
    const auto at = std::find(file.ids.begin(), file.ids.end(), id) - file.ids.begin();
    if (at >= 3 || served++ >= 3) return NntpFakeServer::kStall;
    return "222 0 <" + id + ">\r\n" + DotStuffed(file.articles[at]) + ".\r\n";
  });
  Home(stalling.Port(), "Connections=\"1\"");
  const std::string options = home + "/options.xml";
  {
    ChildProcess first(MORVEX_BINARY, {"--headless", "--home", home, WriteNzb(file)}, output);
    // The lists as saved while it runs: segments 4 to 10 still missing.
    ASSERT_TRUE(WaitFor(
        [&] {
          return ReadFileText(options).find("<Part Start=\"4\" Length=\"7\"") != std::string::npos;
        },
        60s))
        << ReadFileText(options) << ReadFileText(output);
    first.signal(SIGKILL);
    first.wait(10s);
  }
  // The same list, its server entry now pointing at INN: a run without arguments finishes it.
  std::string text = ReadFileText(options);
  const std::string port = "Port=\"" + std::to_string(stalling.Port()) + "\"";
  ASSERT_NE(text.find(port), std::string::npos) << text;
  text.replace(text.find(port), port.size(), "Port=\"" + std::to_string(Inn().Port()) + "\"");
  WriteFileText(options, text);
  ChildProcess again(MORVEX_BINARY, {"--once", "--home", home}, output);
  EXPECT_EQ(again.wait(120s), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "resumed.bin"), file.data));
  EXPECT_EQ(served, 3);
}

}  // namespace
