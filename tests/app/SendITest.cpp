#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/XuXml.h"
#include "platform/HandOverClient.h"
#include "support/Bytes.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A headless Morvex with the monitoring rules of a typical set-up, nginx serving the files, and
// `morvex --send` handing texts over as the browser helper would.
class SendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    setenv("SSL_CERT_FILE", server.CaFile().c_str(), 1);
    fs::create_directories(home);
    fs::create_directories(downloads);
    WriteFileText(
        home + "/options.xml",
        "<Options Version=\"1.0\">\r\n <DownloadDir>" + downloads +
            "/</DownloadDir>\r\n <MonitorPrompt>-1</MonitorPrompt>\r\n"
            " <MonitorExt>.zip,.exe,.r[0-9][0-9]</MonitorExt>\r\n"
            " <MonitorIgnore>*/ignored/*</MonitorIgnore>\r\n <RetryDownload>1</RetryDownload>\r\n"
            " <Filters>\r\n  <Item Value=\"*/ads/*\"/>\r\n </Filters>\r\n</Options>\r\n");
    for (const char* name :
         {"a.zip", "b.zip", "a.r07", "a.rar", "setup.exe", "get.exe", "page.html", "ads/b.gif",
          "ignored/x.zip", "link.bin", "l1.bin", "l2.bin"}) {
      fs::create_directories(fs::path(Served(name)).parent_path());
      WriteFileText(Served(name),
                    RandomBytes(200'000, static_cast<unsigned>(std::hash<std::string>{}(name))));
    }
  }

  std::string Served(const std::string& name) const { return server.WwwDir() + "/files/" + name; }
  std::string Url(const std::string& name) const { return server.Url("/files/" + name); }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }

  // What `morvex --send` printed, and its exit status.
  std::pair<std::string, int> Send(const std::string& text) {
    const std::string out = dir.file("send.out");
    ChildProcess send(MORVEX_BINARY, {"--send", "--home", home, text}, out);
    const std::optional<int> status = send.wait(30s);
    return {ReadFileText(out), status.value_or(-1)};
  }
  std::string Reply(const std::string& text) {
    auto [printed, status] = Send(text);
    EXPECT_EQ(status, 0) << text << ": " << printed;
    return printed;
  }
  bool Arrived(const std::string& name) const {
    const std::string local = downloads + "/" + fs::path(name).filename().string();
    return fs::exists(local) && ReadFileText(local) == ReadFileText(Served(name));
  }

  TempDir dir;
  NginxServer server{MORVEX_TEST_SERVERS};
  std::string home = dir.path() + "/home";
  std::string downloads = dir.path() + "/downloads";
};

TEST_F(SendTest, WithoutARunningInstanceSendSaysSoAndStartsNone) {
  auto [printed, status] = Send(Url("a.zip"));
  EXPECT_EQ(status, 1);
  EXPECT_NE(printed.find("no running Morvex"), std::string::npos) << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_FALSE(fs::exists(home + "/morvex.log")) << "an instance was started";
}

TEST_F(SendTest, RepliesFollowTheRulesAndTakenFilesArriveIntact) {
  ChildProcess morvex(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor(
      [&] {
        return Log().find("Application Launched") != std::string::npos &&
               fs::exists(home + "/morvex.sock");
      },
      20s))
      << Log();

  struct Case {
    std::string text;
    std::string reply;
  };
  const Case first[] = {
      {Url("a.zip"), "1\n"},
      {Url("a.zip"), "2\n"},  // the same click delivered again at once
      {Url("page.html"), "0\n"},
      {Url("ads/b.gif"), "2\n"},
      {Url("a.r07"), "1\n"},
      {Url("a.rar"), "0\n"},
      {Url("setup.exe"), "1\n"},
      {Url("get.exe?id=1"), "0\n"},
      {Url("ignored/x.zip"), "0\n"},
      {server.SecureUrl("/files/b.zip"), "1\n"},
      {"", "2\n"},
      {"#\"" + Url("page.html") + "\",\"" + Url("link.bin") + "\"", "1\n"},
      {"$\"" + Url("page.html") + "\",\"" + Url("l1.bin") + "\",\"mailto:x@127.0.0.1\",\"" +
           Url("l2.bin") + "\"",
       "1\n"},
      // A quote left open: the link runs to the end of the text.
      {"#\"" + Url("page.html") + "\",\"" + Url("missing.bin"), "1\n"},
  };
  for (const Case& c : first) EXPECT_EQ(Reply(c.text), c.reply) << c.text;

  for (const char* name :
       {"a.zip", "a.r07", "setup.exe", "b.zip", "link.bin", "l1.bin", "l2.bin"}) {
    EXPECT_TRUE(WaitFor([&] { return Arrived(name); }, 30s)) << name << "\n" << Log();
  }
  for (const char* name : {"page.html", "b.gif", "a.rar", "get.exe", "x.zip"}) {
    EXPECT_FALSE(fs::exists(downloads + "/" + name)) << name;
  }

  // Too large for a hand-over: refused with its size in the log, and serving goes on.
  const int refused = platform::HandOverClient::send(home + "/morvex.sock",
                                                     platform::HandOverClient::Message::CopyData,
                                                     "$" + std::string(5 << 20, 'x'), 10s);
  EXPECT_EQ(refused, 0);
  EXPECT_TRUE(WaitFor([&] { return Log().find("5242882 bytes") != std::string::npos; }, 10s))
      << Log();

  // Known from the history, and no longer the last capture: checked for an update only, so the
  // unchanged file is not fetched again.
  ASSERT_TRUE(WaitFor(
      [&] { return Log().find("DOWNLOAD: Finished " + Url("a.zip")) != std::string::npos; }, 30s));
  EXPECT_EQ(Reply(Url("a.zip")), "1\n");
  EXPECT_TRUE(WaitFor(
      [&] { return Log().find("Headless: Check for Update " + Url("a.zip")) != std::string::npos; },
      10s));

  morvex.signal(SIGTERM);
  ASSERT_EQ(morvex.wait(30s), 0);
  EXPECT_TRUE(Arrived("a.zip"));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(downloads))
    files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.r07", "a.zip", "b.zip", "l1.bin", "l2.bin",
                                             "link.bin", "setup.exe"}));

  TXuXml saved;
  saved.LoadFromFile(home + "/options.xml");
  const TXuXmlElem* stats = saved.Root().Elems().Find("Statistics");
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Props().ReadInt64("Ads", 0), 1);
  // The link of "#" and those of "$" carry the page as referer.
  const TXuXmlElem* history = saved.Root().Elems().Find("History");
  ASSERT_NE(history, nullptr);
  int withPage = 0;
  for (int i = 0; i < history->Elems().Count(); ++i) {
    const TXuXmlProps& item = history->Elems().Item(i).Props();
    if (item.ReadString("Referer", "") == Url("page.html")) ++withPage;
  }
  EXPECT_EQ(withPage, 3);
}

// A URL given on the command line is the user's request: added whatever the monitoring rules
// say, whether it starts Morvex or goes to the one running, and read as http:// without a
// scheme. A browser's hand-over of the same kind of file is left to the browser, and the log
// says why.
TEST_F(SendTest, ACommandLineUrlIsAlwaysAddedAndAClickMeetsTheRules) {
  for (const char* name : {"first.txt", "second.txt", "third.tar.gz"}) {
    WriteFileText(Served(name), RandomBytes(100'000, 7));
  }
  const auto bare = [&](const std::string& name) {
    return Url(name).substr(std::string("http://").size());
  };
  ChildProcess morvex(MORVEX_BINARY, {"--headless", "--home", home, bare("first.txt")});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(home + "/morvex.sock"); }, 20s)) << Log();
  EXPECT_TRUE(WaitFor([&] { return Arrived("first.txt"); }, 30s)) << Log();

  for (const std::string& arg : {bare("second.txt"), Url("third.tar.gz")}) {
    const std::string out = dir.file("forward.out");
    ChildProcess forward(MORVEX_BINARY, {"--home", home, arg}, out);
    EXPECT_EQ(forward.wait(30s), 0) << arg << ": " << ReadFileText(out);
  }
  EXPECT_TRUE(WaitFor([&] { return Arrived("second.txt") && Arrived("third.tar.gz"); }, 30s))
      << Log();

  EXPECT_EQ(Reply(bare("a.rar")), "0\n");
  EXPECT_TRUE(WaitFor(
      [&] {
        return Log().find("CAPTURE: left to the browser: " + Url("a.rar") +
                          " (not a monitored type)") != std::string::npos;
      },
      10s))
      << Log();
  morvex.signal(SIGTERM);
  EXPECT_EQ(morvex.wait(30s), 0);
  EXPECT_FALSE(fs::exists(downloads + "/a.rar"));
}

}  // namespace
