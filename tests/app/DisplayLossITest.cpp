/*
 * Starts a headless Morvex on a private X display with a local web server, and first has its popup
 * killer close a test popup to show the killer is working. It then hands a slow download to the
 * running instance and stops the display while the transfer is under way. The checks follow that
 * order. The killer must log that it stopped, and the download must still finish byte for byte.
 * The main process must still be alive until SIGTERM, and then exit with status 0.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestWindows.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;

// A headless Morvex whose popup killer watches a display that goes away while a download runs:
// only the popup killer stops.
TEST(DisplayLossITest, TheXServerEndingStopsOnlyThePopupKiller) {
  TempDir dir;
  const std::string home = dir.path() + "/home";
  const std::string downloads = dir.path() + "/downloads";
  XvfbServer xvfb(MORVEX_TEST_SERVERS);
  NginxServer nginx(MORVEX_TEST_SERVERS);
  // Three MiB from a fixed seed makes the content repeatable, so the final comparison catches a
  // truncated or corrupted file.
  std::string content(3 * 1024 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  WriteFileText(nginx.WwwDir() + "/files/display.zip", content);
  ASSERT_EQ(std::system(("mkdir -p '" + home + "' '" + downloads + "'").c_str()), 0);
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <PopupExplorer>-1</PopupExplorer>\r\n"
                " <PopupHeuristic>-1</PopupHeuristic>\r\n <DownloadDir>" +
                    downloads + "</DownloadDir>\r\n</Options>\r\n");
  setenv("HOME", dir.path().c_str(), 1);
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  // With both Wayland variables removed, the X display set just above is the only display the
  // environment names.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
  const auto log = [&] { return ReadFileText(home + "/morvex.log"); };
  const auto logHas = [&](const std::string& text) {
    return log().find(text) != std::string::npos;
  };

  ChildProcess morvex(MORVEX_BINARY, {"--headless", "--home", home}, dir.path() + "/out.txt");
  ASSERT_TRUE(WaitFor([&] { return logHas("Application Launched"); }, 20s)) << log();
  // A closed popup shows that the killer holds its own connection to the display.
  auto windows = std::make_unique<TestWindows>(xvfb.Display());
  TestWindows::Spec popup;
  popup.Class = "Chromium";
  popup.Title = "Ad";
  popup.Width = 500;
  popup.Height = 150;
  windows->Create("ad", popup);
  ASSERT_TRUE(WaitFor(
      [&] {
        windows->Poll();
        return logHas("POPUP: Closed Chromium \"Ad\"");
      },
      30s))
      << log();
  // Destroying the test windows closes the test's own display connection before the display is
  // stopped.
  windows.reset();

  // A second run given only the home and a URL must exit 0 within 10 s, and the URL must then show
  // up in the first instance's log.
  ChildProcess hand(MORVEX_BINARY, {"--home", home, nginx.Url("/slow/display.zip")});
  ASSERT_EQ(hand.wait(10s), 0);
  ASSERT_TRUE(WaitFor([&] { return logHas("display.zip"); }, 10s)) << log();
  // The display goes away only after the download is logged, so the transfer is still running when
  // it does.
  xvfb.Stop();

  ASSERT_TRUE(WaitFor([&] { return logHas("POPUP: The popup killer stopped"); }, 20s)) << log();
  ASSERT_TRUE(WaitFor([&] { return ReadFileText(downloads + "/display.zip") == content; }, 60s))
      << log();
  // A wait of 0 ms that returns no value means the process is still running.
  EXPECT_FALSE(morvex.wait(0ms).has_value()) << "Morvex ended with the display";
  morvex.signal(SIGTERM);
  EXPECT_EQ(morvex.wait(20s), 0) << log();
}

}  // namespace
