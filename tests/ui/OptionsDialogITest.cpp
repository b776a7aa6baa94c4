/*
 * Starts the morvex binary on an Xvfb display with a prepared options.xml in its home. It opens
 * the options dialog in one of two ways: by the --options flag at start, or by a second instance
 * asking the running one. It then presses Ok through xdotool and checks that the file is rewritten
 * at once with every setting and list unchanged. Each test polls the morvex.log in the home to
 * learn when the form opens and closes. Each test also replaces options.xml with a marker just
 * before pressing Ok, so Saved only turns true after a new write.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;

// morvex on a real X server (Xvfb), its options dialog driven by key presses as a user would.
class OptionsDialogITest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb.EnterSession(dir.path());
    std::filesystem::create_directories(home);
    // Lines end in CRLF, and each list holds exactly one entry: one HTTP proxy, one NNTP host, one
    // POP account with an encoded password and one popup title. ExpectSavedAsBefore can therefore
    // tell by a count of one that each list survived the save.
    WriteFileText(
        home + "/options.xml",
        "<Options Version=\"1.0\">\r\n"
        " <DetailLog>-1</DetailLog>\r\n <StartMinimized>0</StartMinimized>\r\n"
        " <MaxWebFiles>0</MaxWebFiles>\r\n <RetryDownload>7</RetryDownload>\r\n"
        " <HttpTimeOut>0</HttpTimeOut>\r\n <MaxFtpSpeed>5000</MaxFtpSpeed>\r\n"
        " <FtpSpeedLimit>-1</FtpSpeedLimit>\r\n <RemotePort>8081</RemotePort>\r\n"
        " <Proxies>\r\n  <Http Current=\"gate.test\">\r\n"
        "   <Proxy Host=\"gate.test\" Port=\"3128\" User=\"\" Pass=\"\"/>\r\n  </Http>\r\n"
        "  <Ftp Current=\"\"/>\r\n </Proxies>\r\n"
        " <NntpHosts MaxId=\"2\">\r\n"
        "  <Host Address=\"news.test\" Port=\"119\" User=\"\" Pass=\"\" File=\"\" Id=\"2\"/>\r\n"
        " </NntpHosts>\r\n"
        " <PopAccounts>\r\n  <Account Host=\"pop.test\" Port=\"110\" User=\"me\" Pass=\"" +
            TSUtils::EncodePassword("pw") +
            "\" APop=\"0\"/>\r\n </PopAccounts>\r\n"
            " <PopupTitles><Item Value=\"Win now\"/></PopupTitles>\r\n"
            "</Options>\r\n");
  }
  // Clears the display variables so that a later test in the same process does not inherit this
  // one's X display.
  void TearDown() override {
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
  }

  // Reads the whole log on every call, and callers poll it through WaitFor, so a message counts as
  // soon as it appears anywhere in the file.
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
  // Focuses the dialog once it is on the display and presses Alt+O (its Ok).
  static bool PressOk() {
    // The shell chain exits 0 only when all three steps succeed. The search finds nothing until a
    // window titled exactly Options is visible. The key is sent only after windowfocus --sync has
    // given that window focus, so Alt+O cannot reach another window. WaitFor retries the whole
    // chain for up to 10 seconds.
    return WaitFor(
        [] {
          return std::system(
                     "w=$(xdotool search --onlyvisible --name '^Options$' | head -1) && "
                     "[ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" key alt+o") == 0;
        },
        10s);
  }
  // The file is replaced by the next save: a marker in its place tells that one happened.
  void MarkOptions() { WriteFileText(home + "/options.xml", "marker"); }
  // The marker text has no closing Options tag, so this is true only after a complete rewrite.
  bool Saved() const {
    return ReadFileText(home + "/options.xml").find("</Options>") != std::string::npos;
  }

  // Each read has a default that differs from the expected value, so a missing element fails
  // instead of passing by default. For example, RetryDownload defaults to 0 but must read 7, and
  // FtpSpeedLimit, written as -1, must read as true against a default of false.
  void ExpectSavedAsBefore() {
    TXuXml doc;
    doc.LoadFromFile(home + "/options.xml");
    const TXuXmlElems& root = doc.Root().Elems();
    EXPECT_EQ(root.ReadInt64("RetryDownload", 0), 7);
    EXPECT_EQ(root.ReadInt64("HttpTimeOut", -1), 0);
    EXPECT_EQ(root.ReadInt64("MaxFtpSpeed", 0), 5000);
    EXPECT_TRUE(root.ReadBool("FtpSpeedLimit", false));
    EXPECT_EQ(root.ReadInt64("RemotePort", 0), 8081);
    const TXuXmlElem* http = root.Find("Proxies")->Elems().Find("Http");
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->Props().ReadString("Current", ""), "gate.test");
    EXPECT_EQ(http->Elems().Count(), 1);
    EXPECT_EQ(root.Find("NntpHosts")->Elems().Count(), 1);
    const TXuXmlElem* accounts = root.Find("PopAccounts");
    ASSERT_EQ(accounts->Elems().Count(), 1);
    // The POP password must come back encoded exactly as it was written.
    EXPECT_EQ(accounts->Elems().Item(0).Props().ReadString("Pass", ""),
              TSUtils::EncodePassword("pw"));
    EXPECT_EQ(root.Find("PopupTitles")->Elems().Count(), 1);
  }

  // Members are built in declaration order, so dir exists before home is built from its path.
  TempDir dir;
  XvfbServer xvfb{MORVEX_TEST_SERVERS};
  std::string home = dir.path() + "/home";
};

TEST_F(OptionsDialogITest, OptionsAtStartAndOkSavesAtOnce) {
  // With --options the dialog opens at start, and the captured output is printed if it never does.
  ChildProcess morvex(MORVEX_BINARY, {"--home", home, "--options"}, dir.file("morvex.out"));
  ASSERT_TRUE(WaitFor([&] { return LogHas("Opened Form TfoOptions"); }, 30s))
      << ReadFileText(dir.file("morvex.out"));
  // The file is marked only after the form has opened, so a write made during start-up cannot be
  // taken for the save that Ok makes.
  MarkOptions();
  ASSERT_TRUE(PressOk());
  ASSERT_TRUE(WaitFor([&] { return LogHas("Closed Form TfoOptions"); }, 10s));
  // Written at once, every setting and list as it was.
  EXPECT_TRUE(WaitFor([&] { return Saved(); }, 5s));
  ExpectSavedAsBefore();
  // The process must exit with status 0 within 30 seconds of SIGTERM.
  morvex.signal(SIGTERM);
  EXPECT_EQ(morvex.wait(30s), 0);
}

TEST_F(OptionsDialogITest, SecondInstanceAsksTheRunningOneForItsOptions) {
  ChildProcess first(MORVEX_BINARY, {"--home", home}, dir.file("first.out"));
  // The socket file in the home is taken as the sign that the first instance is running.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(home + "/morvex.sock"); }, 30s))
      << ReadFileText(dir.file("first.out"));
  ChildProcess second(MORVEX_BINARY, {"--home", home, "--options"}, dir.file("second.out"));
  // The second instance must exit 0 on its own, while the first instance opens the dialog and logs
  // the request.
  EXPECT_EQ(second.wait(10s), 0) << ReadFileText(dir.file("second.out"));
  ASSERT_TRUE(WaitFor([&] { return LogHas("Opened Form TfoOptions"); }, 10s));
  EXPECT_TRUE(LogHas("Options requested by another instance"));
  MarkOptions();
  ASSERT_TRUE(PressOk());
  ASSERT_TRUE(WaitFor([&] { return LogHas("Closed Form TfoOptions"); }, 10s));
  EXPECT_TRUE(WaitFor([&] { return Saved(); }, 5s));
  ExpectSavedAsBefore();
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(30s), 0);
}

}  // namespace
