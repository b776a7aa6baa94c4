/*
 * Drives headless Chromium against the running remote server of the RemoteMorvex fixture, with an
 * nginx server providing the files to download. One test dumps the page as Chromium builds it, in
 * English and then in French. The other controls the browser over its debugging pipe to submit the
 * add form, then checks that the file finishes and appears in the history.
 */
#include <filesystem>

#include "remote/RemoteFixture.h"
#include "support/Bytes.h"
#include "support/Chromium.h"
#include "support/NginxServer.h"

namespace {

using namespace remotetest;

// The Default theme in headless Chromium, logged in through the URL.
class RemoteChromium : public RemoteMorvex {
 protected:
  // The test is skipped when Chromium cannot be installed. The display variables are cleared so
  // the browser does not try to reach a display.
  void SetUp() override {
    RemoteMorvex::SetUp();
    const std::string refusal = InstallChromium(dir.file("apt.log"));
    if (!refusal.empty()) GTEST_SKIP() << "chromium cannot be installed:\n" << refusal;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }

  std::string LoginUrl() const {
    // Credentials travel in the URL as user "TurnOver" and kPassword; port is the fixture's
    // server.
    return "http://TurnOver:" + std::string(kPassword) + "@127.0.0.1:" + std::to_string(port) + "/";
  }
  std::vector<std::string> Args() const {
    // A profile inside the test directory keeps runs from sharing browser state.
    return {"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--user-data-dir=" + dir.path() + "/chromium-profile"};
  }

  // The page as Chromium builds it.
  std::string DumpDom() {
    std::vector<std::string> args = Args();
    args.push_back("--dump-dom");
    args.push_back(LoginUrl());
    // The browser's standard output goes to dom.html, which is read once it exits with 0 inside 60
    // seconds.
    ChildProcess chromium(kChromium, args, dir.file("dom.html"));
    EXPECT_EQ(chromium.wait(60s), 0);
    return ReadFileText(dir.file("dom.html"));
  }
};

TEST_F(RemoteChromium, TheDefaultThemeListsTheDownloadsInEnglishAndFrench) {
  // A 20 MiB file fetched through /slow/, so the download is still running when the page is
  // dumped, which the Pause link check relies on.
  NginxServer nginx(MORVEX_TEST_SERVERS);
  WriteFileText(nginx.WwwDir() + "/files/listed.bin", RandomBytes(20 << 20, 7));
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  // The add action arrives as a GET with URL-encoded parameters and must answer with a 302
  // redirect.
  ASSERT_EQ(Status(Get("/?action=add&url=http%3A%2F%2F127.0.0.1%3A" + std::to_string(nginx.Port()) +
                       "%2Fslow%2Flisted.bin")),
            302);
  std::string dom = DumpDom();
  EXPECT_NE(dom.find("<h2>Downloads</h2>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("listed.bin"), std::string::npos) << dom;
  EXPECT_NE(dom.find("status=pause\">Pause</a>"), std::string::npos) << dom;
  // The server is stopped before the language option changes and started again before the next
  // dump.
  Stop();
  SetOptions({{"Language", "French"}});
  Start();
  dom = DumpDom();
  EXPECT_NE(dom.find("<h2>Téléchargements</h2>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("listed.bin"), std::string::npos) << dom;
}

TEST_F(RemoteChromium, TheAddFormBringsAFileToTheHistory) {
  NginxServer nginx(MORVEX_TEST_SERVERS);
  const std::string bytes = RandomBytes(500000, 8);
  WriteFileText(nginx.WwwDir() + "/files/formed.bin", bytes);
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  std::vector<std::string> args = Args();
  args.push_back("--remote-debugging-pipe");
  args.push_back("about:blank");
  Chromium chromium(args, dir.file("chromium.log"));
  std::string target;
  // Polls the list of targets until a page exists; its targetId is the nearest one before the
  // "page" type in the reply.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string targets = chromium.Call("Target.getTargets", "{}");
        const size_t tab = targets.find("\"type\":\"page\"");
        if (tab == std::string::npos) return false;
        target = Chromium::Member(targets, "targetId", targets.rfind("\"targetId\":\"", tab));
        return !target.empty();
      },
      30s));
  // Attaching with flatten returns a session id that the following page-level calls are sent with.
  const std::string page = Chromium::Member(
      chromium.Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
      "sessionId");
  ASSERT_FALSE(page.empty());
  // Polls until the document is fully loaded and the given script expression is true, for up to 30
  // seconds.
  auto loaded = [&](const std::string& check) {
    return WaitFor(
        [&] {
          return chromium.Evaluate(page, "document.readyState === 'complete' && " + check)
                     .find("\"value\":true") != std::string::npos;
        },
        30s);
  };
  chromium.Call("Page.navigate", "{\"url\":\"" + LoginUrl() + "\"}", page);
  ASSERT_TRUE(loaded("!!document.querySelector('#add form')"))
      << ReadFileText(dir.file("chromium.log"));

  // Typed in and sent as a person would: the browser says the form is its own site's.
  const std::string url = nginx.Url("/files/formed.bin");
  // Filling the field and clicking the button lets the browser send the form with its own
  // same-site headers, which the server must not log as cross-site.
  chromium.Evaluate(page, "document.querySelector('input[name=url]').value = '" + url +
                              "'; document.querySelector('#add button').click(); true");
  EXPECT_TRUE(WaitFor([&] { return LogHas("DOWNLOAD: Finished"); }, 60s)) << Log();
  EXPECT_FALSE(LogHas("Cross-site")) << Log();
  chromium.Call("Page.reload", "{}", page);
  EXPECT_TRUE(loaded("document.querySelector('#history').innerText.includes('formed.bin')"))
      << chromium.Evaluate(page, "document.body.innerText");
  // ArrivedAs must find the downloaded bytes under the downloads directory.
  EXPECT_FALSE(ArrivedAs(dir.path() + "/downloads", bytes).empty());
}

}  // namespace
