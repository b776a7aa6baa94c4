/*
 * Drives headless Chromium over its DevTools pipe to check that the browser extension hands
 * monitored downloads and menu downloads to the capture host, lets other downloads stay in the
 * browser, and blocks requests that match a filter. SetUp builds a temporary HOME holding an
 * options file, a native messaging manifest with its launcher script, and the files nginx serves.
 * The test then starts the headless program, waits for its socket, launches Chromium, attaches to
 * the extension's service worker and to the first page tab, and clicks links with synthetic mouse
 * events. Downloads are compared byte for byte with the served files, and blocking is judged from
 * nginx's access log. Every failure message carries Logs(), which gathers the extension, browser,
 * program and server logs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/Registration.h"
#include "support/Bytes.h"
#include "support/Chromium.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Headless Chromium with the extension from browser/extension, the Morvex registrations of a
// temporary HOME, a headless Morvex and nginx.
class ChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // InstallChromium returns an empty text on success. Any other text explains why Chromium is
    // missing, and the test is skipped instead of failing.
    const std::string refusal = InstallChromium(dir.file("apt.log"));
    if (!refusal.empty()) GTEST_SKIP() << "chromium cannot be installed:\n" << refusal;
    // HOME and XDG_CONFIG_HOME point into the temporary directory. Chromium therefore reads the
    // manifest written by Register, and the downloads it keeps itself land in dir/Downloads, which
    // the test checks later.
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() + "/.config").c_str(), 1);
    // With both display variables removed, nothing started later can find a desktop session to
    // attach to.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(home);
    fs::create_directories(downloads);
    fs::create_directories(dir.path() + "/Downloads");
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <DownloadDir>" + downloads +
                      "/</DownloadDir>\r\n <MonitorPrompt>0</MonitorPrompt>\r\n"
                      " <MonitorExt>.zip</MonitorExt>\r\n <LaunchWindows>0</LaunchWindows>\r\n"
                      " <Filters>\r\n  <Item Value=\"*/ads/*\"/>\r\n </Filters>\r\n</Options>\r\n");
    Register();
    // Each file gets 3,000,000 pseudo-random bytes seeded from the hash of its name. The files
    // therefore differ, and a download saved under the wrong name fails Intact.
    for (const char* name : {"f.zip", "plain.bin", "l1.txt", "l2.txt"}) {
      WriteFileText(Served(name),
                    RandomBytes(3'000'000, static_cast<unsigned>(std::hash<std::string>{}(name))));
    }
    // The one-pixel GIF is read from the source tree, relative to the resources directory. It is
    // served twice, once under a path that matches the filter and once under a path that does not.
    const std::string gif =
        ReadFileText(std::string(MORVEX_RESOURCES_DIR) + "/../tests/ieext/pixel.gif");
    fs::create_directories(server.WwwDir() + "/files/ads");
    fs::create_directories(server.WwwDir() + "/files/img");
    WriteFileText(Served("ads/banner.gif"), gif);
    WriteFileText(Served("img/plain.gif"), gif);
    // The body has no margin, and both anchors are blocks 40px high. So f.zip covers y 0–40 and
    // plain.bin covers y 40–80, which the later clicks at y=20 and y=60 rely on.
    WriteFileText(Served("page.html"),
                  "<!doctype html><html><body style=\"margin:0\">\n"
                  "<a id=\"zip\" href=\"f.zip\" style=\"display:block;height:40px\">zip</a>\n"
                  "<a id=\"bin\" href=\"plain.bin\" style=\"display:block;height:40px\">bin</a>\n"
                  "<a href=\"l1.txt\">l1</a> <a href=\"l2.txt\">l2</a>\n"
                  "<img id=\"ad\" src=\"ads/banner.gif\"><img id=\"img\" src=\"img/plain.gif\">\n"
                  "</body></html>\n");
  }

  // What a window start of a registered home writes for Chromium: a headless Morvex writes
  // nothing outside its home.
  void Register() const {
    // The launcher runs the capture binary with this home and the program's path, and passes
    // Chromium's own arguments through "$@".
    const std::string launcher = home + "/morvex-capture-host";
    WriteFileText(launcher, "#!/bin/sh\nexec '" + std::string(MORVEX_CAPTURE_BINARY) +
                                "' --home '" + home + "' --morvex '" + MORVEX_BINARY +
                                "' \"$@\"\n");
    // Chromium runs the manifest's path directly, so the launcher needs the execute bit.
    fs::permissions(launcher, fs::perms::owner_all);
    fs::create_directories(dir.path() + "/.config/chromium/NativeMessagingHosts");
    // The manifest's name must match the host name the extension connects to. allowed_origins
    // admits only the extension with the registered id.
    WriteFileText(dir.path() + "/.config/chromium/NativeMessagingHosts/" +
                      TSRegistration::kHostName + ".json",
                  std::string("{\"name\": \"") + TSRegistration::kHostName +
                      "\", \"description\": \"Morvex\", \"path\": \"" + launcher +
                      "\", \"type\": \"stdio\", \"allowed_origins\": "
                      "[\"chrome-extension://" +
                      TSRegistration::kChromiumExtensionId + "/\"]}\n");
  }

  std::string Served(const std::string& name) const { return server.WwwDir() + "/files/" + name; }
  std::string Url(const std::string& name) const { return server.Url("/files/" + name); }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  std::string Logs() const {
    return "--- extension:\n" + extensionLog() + "\n--- chromium:\n" +
           ReadFileText(dir.file("chromium.log")) + "\n--- morvex:\n" + Log() + "\n--- nginx:\n" +
           server.AccessLog();
  }
  // A file still being written compares unequal, so WaitFor keeps polling until the full content
  // has arrived.
  bool Intact(const std::string& path, const std::string& name) const {
    return fs::exists(path) && ReadFileText(path) == ReadFileText(Served(name));
  }

  // dir must be declared before home and downloads, because their initialisers call dir.path() in
  // declaration order.
  TempDir dir;
  NginxServer server{MORVEX_TEST_SERVERS};
  std::string home = dir.path() + "/home";
  std::string downloads = dir.path() + "/morvex-downloads";
  // The extension's own log, read from its worker once the test reaches it.
  std::function<std::string()> extensionLog = [] { return std::string("(worker not reached)"); };
};

TEST_F(ChromiumTest, ClicksAndMenusReachMorvexAndBannersNeverLoad) {
  // The headless program must be listening before Chromium starts, since the extension's native
  // host reaches it through morvex.sock.
  ChildProcess morvex(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(home + "/morvex.sock"); }, 20s)) << Log();
  const std::string extension = std::string(MORVEX_RESOURCES_DIR) + "/../browser/extension";
  // --remote-debugging-pipe opens the channel that Call and Evaluate use. Disabling that feature
  // keeps --load-extension in effect. The user data directory is the config folder that holds
  // NativeMessagingHosts.
  Chromium chromium({"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--user-data-dir=" + dir.path() + "/.config/chromium",
                     "--disable-features=DisableLoadExtensionCommandLineSwitch",
                     "--load-extension=" + extension, "--remote-debugging-pipe", "about:blank"},
                    dir.file("chromium.log"));

  // The extension's worker, found among the targets.
  std::string worker;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string targets = chromium.Call("Target.getTargets", "{}");
        // Takes the first service worker in the target list. Its id is read from the nearest
        // "targetId" key before the type marker.
        const size_t at = targets.find("\"type\":\"service_worker\"");
        if (at == std::string::npos) return false;
        const size_t start = targets.rfind("\"targetId\":\"", at);
        worker = Chromium::Member(targets, "targetId", start);
        return !worker.empty();
      },
      30s))
      << "the extension's worker never started\n"
      << Logs();
  // flatten:true yields a sessionId, which later Call and Evaluate calls pass to address the
  // worker.
  const std::string workerSession = Chromium::Member(
      chromium.Call("Target.attachToTarget", "{\"targetId\":\"" + worker + "\",\"flatten\":true}"),
      "sessionId");
  ASSERT_FALSE(workerSession.empty()) << Logs();
  extensionLog = [&] { return chromium.Evaluate(workerSession, "morvexLog.join('\\n')"); };
  // The banner rule in place before the page loads.
  ASSERT_TRUE(WaitFor(
      [&] {
        // The single filter item gives exactly one dynamic rule, so the check waits for a count of
        // 1.
        return chromium
                   .Evaluate(workerSession,
                             "chrome.declarativeNetRequest.getDynamicRules().then(r => r.length)")
                   .find("\"value\":1") != std::string::npos;
      },
      30s))
      << "no filter rule arrived\n"
      << Logs();

  // The browser's own first tab: input reaches it, where a tab opened over CDP may stay behind.
  const std::string targets = chromium.Call("Target.getTargets", "{}");
  // The same backward search as for the worker picks the first page target's id.
  const size_t tab = targets.find("\"type\":\"page\"");
  ASSERT_NE(tab, std::string::npos) << targets;
  const std::string target =
      Chromium::Member(targets, "targetId", targets.rfind("\"targetId\":\"", tab));
  const std::string page = Chromium::Member(
      chromium.Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
      "sessionId");
  ASSERT_FALSE(page.empty()) << Logs();
  // Navigation is asynchronous. The poll waits until the URL has switched and the document has
  // fully loaded, so the links exist before any click.
  chromium.Call("Page.navigate", "{\"url\":\"" + Url("page.html") + "\"}", page);
  ASSERT_TRUE(WaitFor(
      [&] {
        return chromium
                   .Evaluate(page, "location.href === '" + Url("page.html") +
                                       "' && document.readyState === 'complete'")
                   .find("\"value\":true") != std::string::npos;
      },
      30s))
      << Logs();
  // A full click at x=10 is a move, then a press, then a release of the left button on the page
  // session.
  auto click = [&](int y) {
    for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
      chromium.Call("Input.dispatchMouseEvent",
                    std::string("{\"type\":\"") + type + "\",\"x\":10,\"y\":" + std::to_string(y) +
                        ",\"button\":\"left\",\"clickCount\":1}",
                    page);
    }
  };
  // Clicks on an empty spot until the page sees them: the first ones may go nowhere.
  chromium.Evaluate(page, "document.addEventListener('mousedown', () => { window.seen = 1; })");
  // y=200 lies below the two 40px anchors, so these probing clicks start no download. They end
  // once the mousedown listener has set window.seen.
  ASSERT_TRUE(WaitFor(
      [&] {
        click(200);
        return chromium.Evaluate(page, "window.seen === 1").find("\"value\":true") !=
               std::string::npos;
      },
      30s))
      << "the page never saw a click\n"
      << Logs();
  // y=20 falls in the f.zip anchor; .zip is monitored, so the file must appear intact in the
  // program's downloads folder.
  click(20);  // f.zip
  EXPECT_TRUE(WaitFor([&] { return Intact(downloads + "/f.zip", "f.zip"); }, 60s))
      << "the monitored download did not reach Morvex\n"
      << Logs();
  // y=60 falls in the plain.bin anchor; .bin is not monitored, so Chromium saves the file itself
  // into HOME/Downloads.
  click(60);  // plain.bin
  EXPECT_TRUE(
      WaitFor([&] { return Intact(dir.path() + "/Downloads/plain.bin", "plain.bin"); }, 60s))
      << "the browser did not keep the download Morvex left to it\n"
      << Logs();

  // "Download with Morvex" on a link, as its menu entry runs it in the worker. ("Download all"
  // reads the page's links, which the browser allows only after a real menu click.)
  const std::string byMenu =
      chromium.Evaluate(workerSession,
                        "chrome.tabs.query({}).then(tabs => morvexMenu({menuItemId: 'downby', "
                        "pageUrl: '" +
                            Url("page.html") + "', linkUrl: '" + Url("l1.txt") +
                            "'}, tabs.reduce((a, b) => (a.id > b.id ? a : b))))");
  // The reduce passes the tab with the largest id to morvexMenu, and the promise it returns must
  // resolve to 1.
  EXPECT_NE(byMenu.find("\"value\":1"), std::string::npos) << byMenu << "\n" << Logs();
  EXPECT_TRUE(WaitFor([&] { return Intact(downloads + "/l1.txt", "l1.txt"); }, 60s)) << Logs();

  const std::string requests = server.AccessLog();
  // A banner request missing from the access log shows the rule blocked it. The requested
  // plain.gif shows that the block is limited to the filter.
  EXPECT_EQ(requests.find("/files/ads/banner.gif"), std::string::npos) << requests;
  EXPECT_NE(requests.find("/files/img/plain.gif"), std::string::npos) << requests;
  // Every entry in the browser's folder must be plain.bin, so f.zip and l1.txt must not also have
  // been saved there.
  for (const auto& entry : fs::directory_iterator(dir.path() + "/Downloads"))
    EXPECT_EQ(entry.path().filename(), "plain.bin");
}

}  // namespace
