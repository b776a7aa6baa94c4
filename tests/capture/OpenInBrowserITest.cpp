#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "capture/ClassCapture.h"
#include "capture/HeadlessDialogs.h"
#include "capture/HeadlessHost.h"
#include "support/SuckerFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The user's browser is a stub that the desktop's default for http URLs (a temporary
// mimeapps.list) runs through xdg-open: it notes the URL and hands it back to Morvex as the
// extension would, noting the reply.
class OpenInBrowserTest : public SuckerFixture {
 protected:
  OpenInBrowserTest() {
    LoadOptions(" <MonitorExt>.zip</MonitorExt>\r\n <MaxWebFiles>0</MaxWebFiles>\r\n");
    setenv("HOME", desktop.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", desktop.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", desktop.file("data").c_str(), 1);
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "DISPLAY",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      unsetenv(name);
    // xdg-open asks the desktop's default handler only in a graphical session; nothing here
    // connects to it.
    setenv("WAYLAND_DISPLAY", "morvex-test-none", 1);
    const std::string stub = desktop.file("browser.sh");
    WriteFileText(stub, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + desktop.file("seen.tmp") + "'\n'" +
                            MORVEX_BINARY + "' --send --home '" + home.path() + "' \"$1\" >> '" +
                            desktop.file("seen.tmp") + "' 2>&1\nmv '" + desktop.file("seen.tmp") +
                            "' '" + desktop.file("seen") + "'\n");
    chmod(stub.c_str(), 0755);
    fs::create_directories(desktop.file("data/applications"));
    WriteFileText(desktop.file("data/applications/stub-browser.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Stub browser\nExec=" + stub +
                      " %u\nMimeType=x-scheme-handler/http;\n");
    fs::create_directories(desktop.file("config"));
    WriteFileText(desktop.file("config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/http=stub-browser.desktop;\n");
    host.Start();
  }
  ~OpenInBrowserTest() override { host.Stop(); }

  // What the stub saw: the URL, then Morvex's reply to its hand-over.
  std::string Seen() {
    EXPECT_TRUE(loop.pumpUntil([&] { return fs::exists(desktop.file("seen")); }, 30s))
        << "the stub browser never ran; is xdg-utils installed?";
    const std::string seen = ReadFileText(desktop.file("seen"));
    fs::remove(desktop.file("seen"));
    return seen;
  }

  TempDir desktop;
  THeadlessDialogs dialogs{*sucker};
  TSCapture capture{*sucker, dialogs};
  THeadlessHost host{*sucker, capture};
};

TEST_F(OpenInBrowserTest, TheBrowserGetsTheUrlAndItsHandOverIsNotTakenBack) {
  // A monitored file that was captured a moment ago: opening it must still reach the browser.
  const std::string url = "http://127.0.0.1:9/f.zip";
  ASSERT_EQ(capture.HandleCapture(url), 1);
  ASSERT_TRUE(capture.OpenInBrowser(url));
  EXPECT_EQ(Seen(), url + "\n0\n");
  // A page, as "Open Source Page" opens.
  ASSERT_TRUE(capture.OpenInBrowser("http://127.0.0.1:9/dir/"));
  EXPECT_EQ(Seen(), "http://127.0.0.1:9/dir/\n0\n");
}

}  // namespace
