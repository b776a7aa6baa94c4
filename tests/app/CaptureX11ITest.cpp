#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/Bytes.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Morvex with its window on a virtual X display, watching the clipboard and the Ctrl key, while
// xclip copies and xdotool holds keys as other programs on the desktop would.
class CaptureX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare("<MonitorPrompt>0</MonitorPrompt><MonitorCtrl>-1</MonitorCtrl>");
  }

  // `monitoring` holds the options that differ between the tests.
  void Prepare(const std::string& monitoring) {
    setenv("HOME", dir.path().c_str(), 1);
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", xvfb.RuntimeDir().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(home);
    fs::create_directories(downloads);
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <DownloadDir>" + downloads +
                      "/</DownloadDir>\r\n " + monitoring +
                      "\r\n"
                      " <MonitorClipboard>-1</MonitorClipboard>\r\n"
                      " <MonitorExt>.zip</MonitorExt>\r\n <DropVisible>0</DropVisible>\r\n"
                      " <HintsDisabled>-1</HintsDisabled>\r\n</Options>\r\n");
    unsigned seed = 5;
    for (const char* name :
         {"copied.zip", "capital.zip", "clicked.zip", "held.zip", "asked.zip", "left.zip"}) {
      WriteFileText(server.WwwDir() + "/files/" + name, RandomBytes(100'000, ++seed));
    }
  }
  void TearDown() override {
    for (const char* name : {"DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) unsetenv(name);
  }

  std::string Url(const std::string& name) const { return server.Url("/files/" + name); }
  // Morvex with its window, once it serves hand-overs; null (after a failure) when it does not.
  std::unique_ptr<ChildProcess> StartWindow() {
    auto morvex = std::make_unique<ChildProcess>(
        MORVEX_BINARY, std::vector<std::string>{"--home", home}, dir.file("morvex.out"));
    const bool serving = WaitFor(
        [&] {
          return Log().find("Application Launched") != std::string::npos &&
                 fs::exists(home + "/morvex.sock");
        },
        30s);
    EXPECT_TRUE(serving) << Log() << ReadFileText(dir.file("morvex.out"));
    return serving ? std::move(morvex) : nullptr;
  }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  bool Arrived(const std::string& name) const {
    const std::string local = downloads + "/" + name;
    return fs::exists(local) &&
           ReadFileText(local) == ReadFileText(server.WwwDir() + "/files/" + name);
  }
  // Runs a program of the desktop to its end; its exit status.
  int Run(const std::vector<std::string>& args) {
    ChildProcess tool("/usr/bin/env", args, dir.file("tool.out"));
    const std::optional<int> status = tool.wait(20s);
    EXPECT_EQ(status, 0) << args[0] << ": " << ReadFileText(dir.file("tool.out"));
    return status.value_or(-1);
  }
  // Owns the clipboard with `text` until the next copy, as xclip does.
  // Returns once the X server says the clipboard holds it.
  std::unique_ptr<ChildProcess> Copy(const std::string& text) {
    const std::string file = dir.file("clip" + std::to_string(++copies) + ".txt");
    WriteFileText(file, text);
    auto owner = std::make_unique<ChildProcess>(
        "/usr/bin/env",
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", file},
        dir.file("xclip.out"));
    EXPECT_TRUE(WaitFor(
        [&] {
          ChildProcess paste("/usr/bin/env", {"xclip", "-o", "-selection", "clipboard"},
                             dir.file("paste.out"));
          return paste.wait(10s) == 0 && ReadFileText(dir.file("paste.out")) == text;
        },
        20s))
        << "xclip never owned the clipboard: " << ReadFileText(dir.file("xclip.out"));
    return owner;
  }
  std::string Send(const std::string& text) {
    ChildProcess send(MORVEX_BINARY, {"--send", "--home", home, text}, dir.file("send.out"));
    EXPECT_EQ(send.wait(30s), 0);
    return ReadFileText(dir.file("send.out"));
  }

  int copies = 0;
  TempDir dir;
  XvfbServer xvfb{MORVEX_TEST_SERVERS};
  NginxServer server{MORVEX_TEST_SERVERS};
  std::string home = dir.path() + "/home";
  std::string downloads = dir.path() + "/downloads";
};

TEST_F(CaptureX11Test, CopiedLinksAreCapturedAndCtrlDecidesClicks) {
  auto morvex = StartWindow();
  ASSERT_TRUE(morvex);

  // A capitalised scheme is not a copied link; the copy after it is, and arrives.
  // The clipboard changes reach Morvex in order, so once the second has arrived the first has
  // been decided.
  auto capital = Copy("HTTP" + Url("capital.zip").substr(4));
  auto copied = Copy(Url("copied.zip"));
  EXPECT_TRUE(WaitFor([&] { return Arrived("copied.zip"); }, 30s)) << Log();
  EXPECT_FALSE(fs::exists(downloads + "/capital.zip"));

  // With MonitorCtrl, a click counts only while Ctrl is held, in whichever program.
  EXPECT_EQ(Send(Url("clicked.zip")), "0\n");
  Run({"xdotool", "keydown", "ctrl"});
  EXPECT_EQ(Send(Url("held.zip")), "1\n");
  Run({"xdotool", "keyup", "ctrl"});
  EXPECT_TRUE(WaitFor([&] { return Arrived("held.zip"); }, 30s)) << Log();
  EXPECT_FALSE(fs::exists(downloads + "/clicked.zip"));

  morvex->signal(SIGTERM);
  EXPECT_EQ(morvex->wait(30s), 0) << ReadFileText(dir.file("morvex.out"));
}

class CaptureDialogX11Test : public CaptureX11Test {
 protected:
  void SetUp() override {
    Prepare("<MonitorPrompt>-1</MonitorPrompt><MonitorCtrl>0</MonitorCtrl>");
  }

  // The add dialog's window, once it is on the screen; empty while it is not.
  std::string AddDialog() {
    ChildProcess search(
        "/usr/bin/env",
        {"xdotool", "search", "--onlyvisible", "--name", "Download a file with Morvex"},
        dir.file("search.out"));
    return search.wait(10s) == 0 ? ReadFileText(dir.file("search.out")) : std::string();
  }
};

TEST_F(CaptureDialogX11Test, TheSenderWaitsForTheAddDialogAndAnExitAnswersIt) {
  auto morvex = StartWindow();
  ASSERT_TRUE(morvex);

  ChildProcess asked(MORVEX_BINARY, {"--send", "--home", home, Url("asked.zip")},
                     dir.file("asked.out"));
  std::string window;
  ASSERT_TRUE(WaitFor([&] { return !(window = AddDialog()).empty(); }, 30s))
      << Log() << ReadFileText(dir.file("search.out")) << ReadFileText(dir.file("asked.out"));
  EXPECT_FALSE(asked.wait(0ms)) << "the sender did not wait for the answer";
  window = window.substr(0, window.find('\n'));
  Run({"xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers", "Return"});
  EXPECT_EQ(asked.wait(30s), 0);
  EXPECT_EQ(ReadFileText(dir.file("asked.out")), "1\n");
  EXPECT_TRUE(WaitFor([&] { return Arrived("asked.zip"); }, 30s)) << Log();

  // Ended while the dialog still asks: the question counts as cancelled, the sender hears 0.
  ChildProcess left(MORVEX_BINARY, {"--send", "--home", home, Url("left.zip")},
                    dir.file("left.out"));
  ASSERT_TRUE(WaitFor([&] { return !AddDialog().empty(); }, 30s));
  morvex->signal(SIGTERM);
  EXPECT_EQ(left.wait(30s), 0);
  EXPECT_EQ(ReadFileText(dir.file("left.out")), "0\n");
  EXPECT_EQ(morvex->wait(30s), 0) << ReadFileText(dir.file("morvex.out"));
  EXPECT_FALSE(fs::exists(downloads + "/left.zip"));
}

}  // namespace
