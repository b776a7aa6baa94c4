#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "net/FtpFakeServer.h"
#include "support/FakeServer.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "support/RssLimit.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Answer = FtpFakeServer::Answer;

// `levels` nested elements inside a root named `root`.
std::string Nested(const std::string& root, size_t levels) {
  std::string text = "<" + root + ">";
  for (size_t i = 0; i < levels; ++i) text += "<a>";
  for (size_t i = 0; i < levels; ++i) text += "</a>";
  return text + "</" + root + ">\r\n";
}

// Inputs from outside made to take memory or time without end: each ends with its reason, the
// program stays small and answers a quit signal.
class HostileLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A headless Morvex registers with the desktop of the home it runs for: this test's own.
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    fs::create_directories(home);
    Options("");
  }
  void Options(const std::string& entries) {
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <RetryDownload>1</RetryDownload>\r\n"
                  " <ErrorWait>0</ErrorWait>\r\n" +
                      entries + "</Options>\r\n");
  }
  std::unique_ptr<ChildProcess> StartHeadless() {
    auto morvex = std::make_unique<ChildProcess>(
        MORVEX_BINARY, std::vector<std::string>{"--headless", "--home", home}, output);
    EXPECT_TRUE(WaitFor(
        [&] {
          return Log().find("Application Launched") != std::string::npos &&
                 fs::exists(home + "/morvex.sock");
        },
        20s))
        << Log();
    return morvex;
  }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  std::string Said() const { return ReadFileText(output); }

  TempDir dir;
  std::string home = dir.file("home");
  std::string output = dir.file("output.txt");
};

TEST_F(HostileLimitsTest, DeepProjectFileIsRefusedAndTheRunningProgramGoesOn) {
  const std::string mpf = dir.file("deep.mpf");
  WriteFileText(mpf, Nested("Project", 1000000));
  const std::string reason = "Invalid XML file: elements nested more than 1000 deep";
  {
    ChildProcess project(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
    EXPECT_EQ(project.wait(60s), 1);
    EXPECT_NE(Said().find(reason), std::string::npos) << Said();
  }
  auto running = StartHeadless();
  ChildProcess second(MORVEX_BINARY, {"--home", home, mpf});
  EXPECT_EQ(second.wait(30s), 0);
  EXPECT_TRUE(WaitFor([&] { return Log().find(reason) != std::string::npos; }, 30s)) << Log();
  running->signal(SIGTERM);
  EXPECT_EQ(running->wait(20s), 0) << Log();
}

TEST_F(HostileLimitsTest, DeepNzbIsRefusedInLittleMemory) {
  const std::string nzb = dir.file("deep.nzb");
  WriteFileText(nzb, Nested("nzb", 3000000));
  ChildProcess once(MORVEX_BINARY, {"--once", "--home", home, "--dir", dir.path(), nzb}, output);
  EXPECT_EQ(once.wait(60s), 1);
  EXPECT_NE(Said().find("deep.nzb: elements nested more than 32 deep"), std::string::npos)
      << Said();
  EXPECT_LT(once.peakRssKb(), kMaxRssKb);
}

// Short UIDL lines stay below the byte limit of an answer; their count ends the listing.
TEST_F(HostileLimitsTest, UidlFloodEndsTheMailCheck) {
  std::string flood;
  for (int n = 1; n <= 2500000; ++n) flood += std::to_string(n) + " u\r\n";
  FakeServer pop([&](FakeConnection& connection) {
    if (!connection.Send("+OK ready\r\n")) return;
    std::string line;
    while (connection.ReadLine(line)) {
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "STAT") {
        connection.Send("+OK 2500000 2500000\r\n");
      } else if (verb == "UIDL") {
        if (!connection.Send("+OK\r\n" + flood + ".\r\n")) return;
      } else if (verb == "QUIT") {
        connection.Send("+OK\r\n");
        return;
      } else {
        connection.Send("+OK\r\n");
      }
    }
  });
  Options(" <PopEnable>-1</PopEnable>\r\n <PopAccounts><Account Host=\"127.0.0.1\" Port=\"" +
          std::to_string(pop.Port()) + "\" User=\"u\" Pass=\"" + TSUtils::EncodePassword("p") +
          "\"/></PopAccounts>\r\n");
  auto morvex = StartHeadless();
  EXPECT_TRUE(WaitFor(
      [&] {
        return Log().find("failed: invalid reply: UIDL lists more than 100000 messages") !=
               std::string::npos;
      },
      60s))
      << Log();
  morvex->signal(SIGTERM);
  EXPECT_EQ(morvex->wait(20s), 0);
  EXPECT_LT(morvex->peakRssKb(), kMaxRssKb);
}

// Each entry of a long listing becomes a download at a constant cost, and a quit signal ends
// the run while the entries are being fetched.
TEST_F(HostileLimitsTest, LongListingIsTakenAndAQuitSignalEndsTheRun) {
  std::string listing;
  for (int n = 0; n < 99000; ++n) {
    listing += "-rw-r--r-- 1 0 0 10 Jan 02 2020 f" + std::to_string(n) + ".bin\r\n";
  }
  FtpFakeServer server([&](const std::string& command) -> Answer {
    const std::string verb = command.substr(0, command.find(' '));
    if (verb == "USER") return {"331 Password please.\r\n"};
    if (verb == "PASS") return {"230 Logged in.\r\n"};
    if (verb == "LIST")
      return Answer::Transfer("150 Here comes the list.\r\n", listing, "226 Done.\r\n");
    if (verb == "PWD") return {"257 \"/\"\r\n"};
    if (verb == "CWD" || verb == "CDUP") return {"250 Changed.\r\n"};
    if (verb == "SIZE" || verb == "RETR" || verb == "MDTM") return {"550 Not here.\r\n"};
    return {"200 OK.\r\n"};
  });
  const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/dir/";
  ChildProcess once(MORVEX_BINARY, {"--once", "--home", home, "--dir", dir.path(), base}, output);
  // An entry has started: every entry is listed as a download by now.
  EXPECT_TRUE(
      WaitFor([&] { return Said().find("downloading " + base + "f") != std::string::npos; }, 120s))
      << Said();
  once.signal(SIGINT);
#if defined(__SANITIZE_THREAD__)
  // Saving the 99,000 stopped downloads runs many times slower under ThreadSanitizer.
  EXPECT_EQ(once.wait(300s), 1) << Said();
#else
  EXPECT_EQ(once.wait(60s), 1) << Said();
#endif
  EXPECT_LT(once.peakRssKb(), 4 * kMaxRssKb);
}

// A page that links more than a page may: the first links are queued, the rest dropped and
// said in the log.
TEST_F(HostileLimitsTest, PageOfTooManyLinksQueuesTheFirstOnes) {
  NginxServer nginx(MORVEX_TEST_SERVERS);
  const size_t links = 150000;
  std::string page = "<html><body>\n";
  for (size_t n = 0; n < links; ++n) page += "<a href=f" + std::to_string(n) + ".zip>x</a>\n";
  fs::create_directories(nginx.WwwDir() + "/files/many");
  WriteFileText(nginx.WwwDir() + "/files/many/index.html", page + "</body></html>\n");
  WriteFileText(nginx.WwwDir() + "/files/many/f0.zip", "zip");
  const std::string mpf = dir.file("many.mpf");
  const std::string start = nginx.Url("/files/many/index.html");
  WriteFileText(mpf, WebProjectFile(start, dir.file("save"), " <MaxFiles>2</MaxFiles>\r\n"));
  ChildProcess project(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
  EXPECT_EQ(project.wait(120s), 0) << Said();
  EXPECT_NE(Log().find("Links of " + start + ": 50000 past the first 100000 dropped"),
            std::string::npos);
  TXuXml saved;
  saved.LoadFromFile(mpf);
  const TXuXmlElem* queue = saved.Root().Elems().Find("Queue");
  ASSERT_NE(queue, nullptr);
  EXPECT_GT(queue->Elems().Count(), 99000);
  EXPECT_LE(queue->Elems().Count(), 100000);
  EXPECT_LT(project.peakRssKb(), 4 * kMaxRssKb);
}

}  // namespace
