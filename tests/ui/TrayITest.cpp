#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;

// morvex on Xvfb beside trayer, a system tray of the X11 kind, clicked as a user would.
class TrayITest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb.EnterSession(dir.path());
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/trayer")) << "trayer is missing: make deps";
    tray = std::make_unique<ChildProcess>(
        "/usr/bin/trayer",
        std::vector<std::string>{"--edge", "bottom", "--align", "right", "--width", "10",
                                 "--height", "24"},
        dir.file("trayer.out"));
    ASSERT_TRUE(WaitFor([] { return !ShellOutput("xdotool search --class trayer").empty(); }, 10s))
        << ReadFileText(dir.file("trayer.out"));
  }
  void TearDown() override {
    unsetenv("DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
  }

  void Start(const std::string& options) {
    std::filesystem::create_directories(home);
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <DropVisible>0</DropVisible>\r\n" + options +
                      "</Options>\r\n");
    // Not a first start: no welcome balloon beside the icon.
    WriteFileText(home + "/registry.xml",
                  "<Registry>\r\n <FirstLaunch>0</FirstLaunch>\r\n</Registry>\r\n");
    morvex = std::make_unique<ChildProcess>(MORVEX_BINARY, std::vector<std::string>{"--home", home},
                                            dir.file("morvex.out"));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(home + "/morvex.sock"); }, 30s))
        << ReadFileText(dir.file("morvex.out"));
  }

  // The icon: Morvex's small window shown by the tray; empty when there is none.
  static std::string Icon() {
    std::istringstream windows(ShellOutput("xdotool search --onlyvisible --class morvex"));
    std::string id;
    while (windows >> id) {
      const std::string geometry = ShellOutput("xdotool getwindowgeometry --shell " + id);
      if (geometry.find("WIDTH=22\n") != std::string::npos) return id;
    }
    return {};
  }
  static bool MainShown() {
    return !ShellOutput("xdotool search --onlyvisible --name '^Morvex \\('").empty();
  }
  static void Click(const std::string& window) {
    std::system(("eval $(xdotool getwindowgeometry --shell " + window +
                 ") && xdotool mousemove $((X + 11)) $((Y + 11)) click 1")
                    .c_str());
  }

  TempDir dir;
  XvfbServer xvfb{MORVEX_TEST_SERVERS};
  std::string home = dir.path() + "/home";
  std::unique_ptr<ChildProcess> tray, morvex;
};

TEST_F(TrayITest, SingleClickRestoresThenHides) {
  Start(" <StartMinimized>-1</StartMinimized>\r\n <MinimizeTray>-1</MinimizeTray>\r\n");
  ASSERT_TRUE(WaitFor([] { return !Icon().empty(); }, 20s));
  EXPECT_FALSE(MainShown());
  // The tray may still be taking the icon in: a click that lands before is clicked again.
  EXPECT_TRUE(WaitFor(
      [] {
        Click(Icon());
        return WaitFor(MainShown, 1s);
      },
      15s));
  // Apart from the last click, or the two make a double click, which always restores.
  std::this_thread::sleep_for(1s);
  Click(Icon());
  EXPECT_TRUE(WaitFor([] { return !MainShown(); }, 10s));
  morvex->signal(SIGTERM);
  EXPECT_EQ(morvex->wait(30s), 0);
}

TEST_F(TrayITest, NoIconWithoutMinimizeTray) {
  Start(" <StartMinimized>0</StartMinimized>\r\n <MinimizeTray>0</MinimizeTray>\r\n");
  ASSERT_TRUE(WaitFor(MainShown, 20s));
  // Long after the window, the icon would have come with it.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Icon(), "");
  morvex->signal(SIGTERM);
  EXPECT_EQ(morvex->wait(30s), 0);
}

}  // namespace
