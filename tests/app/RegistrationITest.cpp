#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "capture/Registration.h"
#include "support/NativeMessages.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Morvex started with its window on a virtual X display in a temporary session: HOME (with a
// blank in its path), the desktop's directories where XDG puts them by default, Chromium and
// Firefox installed (their programs on PATH), Chrome not. The home is the default one, and one
// older than the first-run questions unless a test says otherwise.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("HOME", user.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "MORVEX_HOME", "WAYLAND_DISPLAY"})
      unsetenv(name);
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", xvfb.RuntimeDir().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    fs::create_directories(bin);
    // The desktop's download folder, which Morvex downloads into, is there already.
    fs::create_directories(user + "/Downloads");
    for (const char* browser : {"chromium", "firefox"}) {
      WriteFileText(bin + "/" + browser, "#!/bin/sh\n");
      fs::permissions(bin + "/" + browser, fs::perms::owner_all);
    }
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    ASSERT_FALSE(fs::exists("/usr/bin/google-chrome"))
        << "this test needs a machine without Chrome";
  }
  void TearDown() override {
    setenv("PATH", path.c_str(), 1);
    for (const char* name : {"DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) unsetenv(name);
  }

  void WriteOptions(bool explorer, bool netscape, bool launch) {
    auto flag = [](bool on) { return on ? "-1" : "0"; };
    fs::create_directories(home);
    WriteFileText(home + "/options.xml",
                  std::string("<Options Version=\"1.0\">\r\n <MonitorExplorer>") + flag(explorer) +
                      "</MonitorExplorer>\r\n <MonitorNetscape>" + flag(netscape) +
                      "</MonitorNetscape>\r\n <LaunchWindows>" + flag(launch) +
                      "</LaunchWindows>\r\n <RetryDownload>0</RetryDownload>\r\n"
                      " <Filters>\r\n  <Item Value=\"*/ads/*\"/>\r\n </Filters>\r\n</Options>\r\n");
    WriteFileText(home + "/registry.xml",
                  "<Registry>\r\n <FirstLaunch>0</FirstLaunch>\r\n</Registry>\r\n");
  }

  // Runs `program` with `args` until it has started, then ends it as a desktop session would.
  // The desktop files are written before the loaded mark.
  void RunMorvex(const std::vector<std::string>& args = {},
                 const std::string& program = MORVEX_BINARY, const std::string& at = "") {
    const std::string started = at.empty() ? home : at;
    fs::remove(started + "/loaded.lock");
    ChildProcess morvex(program, args, dir.file("morvex.out"));
    ASSERT_TRUE(WaitFor(
        [&] {
          return Has(ReadFileText(started + "/morvex.log"), "Application Launched") &&
                 fs::exists(started + "/morvex.sock") && fs::exists(started + "/loaded.lock");
        },
        30s))
        << ReadFileText(started + "/morvex.log") << ReadFileText(dir.file("morvex.out"));
    if (afterStart) afterStart();
    morvex.signal(SIGTERM);
    ASSERT_EQ(morvex.wait(30s), 0);
  }

  // Everything in the session's HOME outside the Morvex home `except`.
  std::set<std::string> Outside(const std::string& except) const {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(user)) {
      const std::string path = entry.path().string();
      if (path.rfind(except, 0) != 0 && except.rfind(path + "/", 0) != 0 && path.rfind(bin, 0) != 0)
        found.insert(path);
    }
    return found;
  }
  // The first-run dialog's window on the display; empty when none is shown.
  static std::string Dialog() {
    return ShellOutput("xdotool search --onlyvisible --name '^Welcome to Morvex$'");
  }

  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  std::string Config(const std::string& path) const { return user + "/.config/" + path; }
  std::string Data(const std::string& path) const { return user + "/.local/share/" + path; }
  std::string Chromium() const {
    return Config("chromium/NativeMessagingHosts/morvex.capture.json");
  }
  std::string Chrome() const {
    return Config("google-chrome/NativeMessagingHosts/morvex.capture.json");
  }
  std::string Firefox() const {
    return user + "/.mozilla/native-messaging-hosts/morvex.capture.json";
  }
  std::string Autostart() const { return Config("autostart/morvex.desktop"); }
  std::string Launcher() const { return home + "/morvex-capture-host"; }

  TempDir dir;
  XvfbServer xvfb{MORVEX_TEST_SERVERS};
  std::string path;
  std::string user = dir.path() + "/my user";
  std::string bin = dir.path() + "/my user/bin";
  std::string home = user + "/.local/share/morvex";
  std::function<void()> afterStart;
};

TEST_F(RegistrationTest, AStartWritesEveryFileAndTheManifestsPathRunsTheHelper) {
  WriteOptions(true, true, true);
  std::string answer;
  afterStart = [&] {
    // The browser runs the manifest's path with its own arguments and speaks to it.
    WriteFileText(dir.file("in"), NativeFrame(R"({"id":2,"filters":true})"));
    ChildProcess host(Launcher(), {"chrome-extension://x/"}, dir.file("out"), dir.file("in"));
    EXPECT_EQ(host.wait(30s), 0);
    answer = ReadFileText(dir.file("out"));
  };
  RunMorvex();
  EXPECT_EQ(answer, NativeFrame(R"({"id":2,"filters":["*/ads/*"]})"));

  const std::string quotedLauncher = "\"path\": \"" + Launcher() + "\"";
  for (const std::string& file : {Chromium()}) {
    const std::string manifest = ReadFileText(file);
    EXPECT_TRUE(Has(manifest, "\"name\": \"morvex.capture\"")) << file << manifest;
    EXPECT_TRUE(Has(manifest, quotedLauncher)) << manifest;
    EXPECT_TRUE(Has(manifest, "\"type\": \"stdio\"")) << manifest;
    EXPECT_TRUE(Has(manifest, std::string("\"allowed_origins\": [\"chrome-extension://") +
                                  TSRegistration::kChromiumExtensionId + "/\"]"))
        << manifest;
  }
  const std::string firefox = ReadFileText(Firefox());
  EXPECT_TRUE(Has(firefox, quotedLauncher)) << firefox;
  EXPECT_TRUE(Has(firefox, std::string("\"allowed_extensions\": [\"") +
                               TSRegistration::kGeckoExtensionId + "\"]"))
      << firefox;

  EXPECT_TRUE(fs::status(Launcher()).permissions() ==
              (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
               fs::perms::others_read | fs::perms::others_exec));
  // Chrome is not installed: nothing of it is made.
  EXPECT_FALSE(fs::exists(Config("google-chrome")));
  // The default home is not named.
  const std::string exec = "Exec=\"" + std::string(MORVEX_BINARY) + "\"";
  const std::string autostart = ReadFileText(Autostart());
  EXPECT_TRUE(Has(autostart, exec + "\n")) << autostart;
  const std::string application = ReadFileText(Data("applications/morvex.desktop"));
  EXPECT_TRUE(Has(application, exec + " %f\n")) << application;
  EXPECT_TRUE(Has(application, "MimeType=application/x-morvex-project;application/x-nzb;\n"))
      << application;
  EXPECT_TRUE(Has(ReadFileText(Data("mime/packages/morvex.xml")), "<glob pattern=\"*.mpf\"/>"));
  EXPECT_TRUE(fs::exists(Data("icons/hicolor/scalable/apps/morvex.svg")));
  EXPECT_EQ(ReadFileText(Config("mimeapps.list")),
            "[Default Applications]\napplication/x-morvex-project=morvex.desktop;\n"
            "application/x-nzb=morvex.desktop;\n");
  // update-mime-database runs on its own; its result is the desktop's type for *.mpf.
  EXPECT_TRUE(WaitFor(
      [&] { return Has(ReadFileText(Data("mime/globs2")), "application/x-morvex-project:*.mpf"); },
      30s))
      << "update-mime-database did not run (Debian shared-mime-info)";
}

TEST_F(RegistrationTest, SwitchingOffRemovesOnlyOurFiles) {
  WriteOptions(true, true, true);
  RunMorvex();
  ASSERT_TRUE(fs::exists(Chromium()));
  // Another program's manifest of the same name, one of another host, and other defaults.
  const std::string foreign = R"({"name":"morvex.capture","path":"/opt/other/host"})";
  fs::create_directories(fs::path(Chrome()).parent_path());
  WriteFileText(Chrome(), foreign);
  WriteFileText(Config("chromium/NativeMessagingHosts/other.json"), "{}");
  WriteFileText(Config("mimeapps.list"),
                "[Added Associations]\ntext/plain=a.desktop;\n[Default Applications]\n"
                "text/html=b.desktop;\napplication/x-morvex-project=other.desktop;\n"
                "[Removed Associations]\nimage/png=c.desktop;\n");

  WriteOptions(false, false, false);
  RunMorvex();
  EXPECT_FALSE(fs::exists(Chromium()));
  EXPECT_EQ(ReadFileText(Chrome()), foreign);
  EXPECT_TRUE(fs::exists(Config("chromium/NativeMessagingHosts/other.json")));
  EXPECT_FALSE(fs::exists(Firefox()));
  EXPECT_FALSE(fs::exists(Autostart()));
  EXPECT_EQ(ReadFileText(Config("mimeapps.list")),
            "[Added Associations]\ntext/plain=a.desktop;\n[Default Applications]\n"
            "text/html=b.desktop;\napplication/x-morvex-project=morvex.desktop;\n"
            "application/x-nzb=morvex.desktop;\n"
            "[Removed Associations]\nimage/png=c.desktop;\n");

  // An autostart entry of another program stays too.
  WriteFileText(Autostart(), "[Desktop Entry]\nExec=/usr/bin/other\n");
  RunMorvex();
  EXPECT_EQ(ReadFileText(Autostart()), "[Desktop Entry]\nExec=/usr/bin/other\n");
}

TEST_F(RegistrationTest, WithoutTheHelperNoManifestIsWritten) {
  WriteOptions(true, true, false);
  const std::string lonely = dir.file("bin/morvex");
  fs::create_directories(dir.file("bin"));
  fs::copy_file(MORVEX_BINARY, lonely);
  fs::permissions(lonely, fs::perms::owner_all);
  RunMorvex({}, lonely);
  EXPECT_FALSE(fs::exists(Chromium()));
  EXPECT_FALSE(fs::exists(Firefox()));
  EXPECT_FALSE(fs::exists(Launcher()));
  // Named where an installed morvex has it, the last place looked in.
  const std::string installed = dir.file("lib/morvex/morvex-capture");
  EXPECT_TRUE(Has(Log(), "Browser helper not found: " + installed)) << Log();

  // Installed there, it is found and the launcher runs it.
  fs::create_directories(dir.file("lib/morvex"));
  fs::copy_file(MORVEX_CAPTURE_BINARY, installed);
  RunMorvex({}, lonely);
  EXPECT_TRUE(fs::exists(Chromium()));
  EXPECT_TRUE(Has(ReadFileText(Launcher()), installed)) << ReadFileText(Launcher());
}

TEST_F(RegistrationTest, TheFirstWindowAsksAndNothingIsWrittenOutsideTheHomeBeforeTheAnswer) {
  const std::set<std::string> before = Outside(home);
  bool asked = false;
  afterStart = [&] {
    ASSERT_TRUE(WaitFor([] { return !Dialog().empty(); }, 20s)) << "no first-run dialog";
    asked = true;
    EXPECT_EQ(Outside(home), before);
    // Ok with the proposed answers: no start at login, the browsers found, the file types.
    const std::string id = Dialog().substr(0, Dialog().find('\n'));
    EXPECT_EQ(std::system(("xdotool windowfocus --sync " + id + " key Return").c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(Chromium()); }, 20s)) << Log();
  };
  RunMorvex();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(fs::exists(Firefox()));
  EXPECT_FALSE(fs::exists(Config("google-chrome")));
  EXPECT_FALSE(fs::exists(Autostart()));
  EXPECT_TRUE(fs::exists(Data("applications/morvex.desktop")));
  EXPECT_TRUE(Has(ReadFileText(home + "/registry.xml"), "<DesktopAnswered>1</DesktopAnswered>"));

  // Answered: the next start asks nothing.
  afterStart = [&] { EXPECT_EQ(Dialog(), ""); };
  RunMorvex();
}

TEST_F(RegistrationTest, RunsWithoutAWindowOrWithAnotherHomeWriteNothingOutsideTheirHome) {
  const std::string other = dir.file("x");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string home;
    bool window;
  } cases[] = {
      {"headless", {"--headless"}, home, false},
      {"another home", {"--home", other}, other, true},
      {"another home, headless", {"--headless", "--home", other}, other, false},
  };
  WriteOptions(true, true, true);
  for (const auto& c : cases) {
    if (!c.window) unsetenv("DISPLAY");
    const std::set<std::string> before = Outside(c.home);
    RunMorvex(c.args, MORVEX_BINARY, c.home);
    EXPECT_EQ(Outside(c.home), before) << c.name;
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
  }
  // --once runs to its end and asks nothing either.
  const std::set<std::string> before = Outside(home);
  ChildProcess once(MORVEX_BINARY, {"--once", "http://127.0.0.1:9/x.bin"}, dir.file("once.out"));
  EXPECT_TRUE(once.wait(60s).has_value()) << ReadFileText(dir.file("once.out"));
  EXPECT_EQ(Outside(home), before);
  EXPECT_FALSE(fs::exists(Chromium()));
}

}  // namespace
