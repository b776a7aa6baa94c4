#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/Registration.h"
#include "support/NativeMessages.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Morvex started headless in a temporary HOME, with the desktop's directories where XDG puts
// them by default, and what it leaves there.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(home);
  }

  void WriteOptions(bool explorer, bool netscape, bool launch) {
    auto flag = [](bool on) { return on ? "-1" : "0"; };
    WriteFileText(home + "/options.xml",
                  std::string("<Options Version=\"1.0\">\r\n <MonitorExplorer>") + flag(explorer) +
                      "</MonitorExplorer>\r\n <MonitorNetscape>" + flag(netscape) +
                      "</MonitorNetscape>\r\n <LaunchWindows>" + flag(launch) +
                      "</LaunchWindows>\r\n <Filters>\r\n  <Item Value=\"*/ads/*\"/>\r\n"
                      " </Filters>\r\n</Options>\r\n");
  }

  // Runs `program` headless until it has started, then ends it as a desktop session would.
  // The desktop files are written after the socket opens; the loaded mark comes after them.
  void RunMorvex(const std::string& program = MORVEX_BINARY) {
    fs::remove(home + "/loaded.lock");
    ChildProcess morvex(program, {"--headless", "--home", home});
    ASSERT_TRUE(WaitFor(
        [&] {
          return Has(Log(), "Application Launched") && fs::exists(sock()) &&
                 fs::exists(home + "/loaded.lock");
        },
        20s))
        << Log();
    if (afterStart) afterStart();
    morvex.signal(SIGTERM);
    ASSERT_EQ(morvex.wait(30s), 0);
  }

  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  std::string sock() const { return home + "/morvex.sock"; }
  std::string Config(const std::string& path) const { return dir.path() + "/.config/" + path; }
  std::string Data(const std::string& path) const { return dir.path() + "/.local/share/" + path; }
  std::string Chromium() const {
    return Config("chromium/NativeMessagingHosts/morvex.capture.json");
  }
  std::string Chrome() const {
    return Config("google-chrome/NativeMessagingHosts/morvex.capture.json");
  }
  std::string Firefox() const {
    return dir.path() + "/.mozilla/native-messaging-hosts/morvex.capture.json";
  }
  std::string Autostart() const { return Config("autostart/morvex.desktop"); }
  std::string Launcher() const { return home + "/morvex-capture-host"; }

  TempDir dir;
  std::string home = dir.path() + "/my home";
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
  for (const std::string& path : {Chromium(), Chrome()}) {
    const std::string manifest = ReadFileText(path);
    EXPECT_TRUE(Has(manifest, "\"name\": \"morvex.capture\"")) << path << manifest;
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
  // A home with a blank is quoted, and a home other than the default is named.
  const std::string exec = "Exec=\"" + std::string(MORVEX_BINARY) + "\" --home \"" + home + "\"";
  const std::string autostart = ReadFileText(Autostart());
  EXPECT_TRUE(Has(autostart, exec + "\n")) << autostart;
  const std::string application = ReadFileText(Data("applications/morvex.desktop"));
  EXPECT_TRUE(Has(application, exec + " %f\n")) << application;
  EXPECT_TRUE(Has(application, "MimeType=application/x-morvex-project;\n")) << application;
  EXPECT_TRUE(Has(ReadFileText(Data("mime/packages/morvex.xml")), "<glob pattern=\"*.mpf\"/>"));
  EXPECT_TRUE(fs::exists(Data("icons/hicolor/scalable/apps/morvex.svg")));
  EXPECT_EQ(ReadFileText(Config("mimeapps.list")),
            "[Default Applications]\napplication/x-morvex-project=morvex.desktop;\n");
  // update-mime-database runs on its own; its result is the desktop's type for *.mpf.
  EXPECT_TRUE(WaitFor(
      [&] { return Has(ReadFileText(Data("mime/globs2")), "application/x-morvex-project:*.mpf"); },
      30s))
      << "update-mime-database did not run (Debian shared-mime-info)";
}

TEST_F(RegistrationTest, SwitchingOffRemovesOnlyOurFiles) {
  WriteOptions(true, true, true);
  RunMorvex();
  ASSERT_TRUE(fs::exists(Chrome()));
  // Another program's manifest of the same name, one of another host, and other defaults.
  const std::string foreign = R"({"name":"morvex.capture","path":"/opt/other/host"})";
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
  RunMorvex(lonely);
  EXPECT_FALSE(fs::exists(Chromium()));
  EXPECT_FALSE(fs::exists(Firefox()));
  EXPECT_FALSE(fs::exists(Launcher()));
  // Named where an installed morvex has it, the last place looked in.
  const std::string installed = dir.file("lib/morvex/morvex-capture");
  EXPECT_TRUE(Has(Log(), "Browser helper not found: " + installed)) << Log();

  // Installed there, it is found and the launcher runs it.
  fs::create_directories(dir.file("lib/morvex"));
  fs::copy_file(MORVEX_CAPTURE_BINARY, installed);
  RunMorvex(lonely);
  EXPECT_TRUE(fs::exists(Chromium()));
  EXPECT_TRUE(Has(ReadFileText(Launcher()), installed)) << ReadFileText(Launcher());
}

}  // namespace
