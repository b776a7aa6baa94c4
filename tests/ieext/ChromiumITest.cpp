#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kChromium = "/usr/bin/chromium";

// The apt error when chromium is missing and cannot be installed; empty when it is there.
std::string InstallChromium(const std::string& logPath) {
  if (access(kChromium, X_OK) == 0) return {};
  const std::string command =
      "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium >'" +
      logPath + "' 2>&1";
  if (std::system(command.c_str()) == 0 && access(kChromium, X_OK) == 0) return {};
  return ReadFileText(logPath);
}

// Chromium with the extension loaded, driven over --remote-debugging-pipe: it reads commands
// on its fd 3 and writes answers and events on its fd 4, each a JSON text ended by a NUL.
class Chromium {
 public:
  Chromium(const std::vector<std::string>& args, const std::string& log) {
    int commands[2], answers[2];
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    std::vector<std::string> all{kChromium};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A terminal or pipe on stdin keeps the page from loading.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Its own process group, so that every process of the browser ends with it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    const int rc = posix_spawn(&pid_, kChromium, &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(commands[0]);
    close(answers[1]);
    out_ = commands[1];
    in_ = answers[0];
    if (rc != 0) throw std::runtime_error("cannot start chromium");
  }
  ~Chromium() {
    close(out_);
    close(in_);
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // The answer to one command (its whole JSON text), or empty after `timeout`.
  std::string Call(const std::string& method, const std::string& params,
                   const std::string& session = "", std::chrono::milliseconds timeout = 20s) {
    const int id = nextId_++;
    std::string command = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method +
                          "\",\"params\":" + params +
                          (session.empty() ? "" : ",\"sessionId\":\"" + session + "\"") + "}";
    command.push_back('\0');
    if (write(out_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
      return {};
    const std::string mark = "{\"id\":" + std::to_string(id) + ",";
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        std::string message = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (message.starts_with(mark)) return message;
        continue;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return {};
      pollfd entry{in_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t got = read(in_, chunk, sizeof(chunk));
      if (got <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

  // The value of a string member in a CDP answer (no escapes expected).
  static std::string Member(const std::string& json, const std::string& name, size_t from = 0) {
    const size_t at = json.find("\"" + name + "\":\"", from);
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 4;
    return json.substr(start, json.find('"', start) - start);
  }

  // Runs JavaScript in a target (awaiting a promise) and returns the answer's text.
  std::string Evaluate(const std::string& session, const std::string& expression) {
    std::string quoted = "\"";
    for (char c : expression) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return Call("Runtime.evaluate",
                "{\"expression\":" + quoted + "\",\"awaitPromise\":true,\"returnByValue\":true}",
                session);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  int nextId_ = 1;
  std::string buffer_;
};

// Headless Chromium with the extension from browser/extension, the Morvex registrations of a
// temporary HOME, a headless Morvex and nginx.
class ChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string refusal = InstallChromium(dir.file("apt.log"));
    if (!refusal.empty()) GTEST_SKIP() << "chromium cannot be installed:\n" << refusal;
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() + "/.config").c_str(), 1);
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
    for (const char* name : {"f.zip", "plain.bin", "l1.txt", "l2.txt"}) {
      WriteFileText(Served(name),
                    RandomBytes(3'000'000, static_cast<unsigned>(std::hash<std::string>{}(name))));
    }
    const std::string gif =
        ReadFileText(std::string(MORVEX_RESOURCES_DIR) + "/../tests/ieext/pixel.gif");
    fs::create_directories(server.WwwDir() + "/files/ads");
    fs::create_directories(server.WwwDir() + "/files/img");
    WriteFileText(Served("ads/banner.gif"), gif);
    WriteFileText(Served("img/plain.gif"), gif);
    WriteFileText(Served("page.html"),
                  "<!doctype html><html><body style=\"margin:0\">\n"
                  "<a id=\"zip\" href=\"f.zip\" style=\"display:block;height:40px\">zip</a>\n"
                  "<a id=\"bin\" href=\"plain.bin\" style=\"display:block;height:40px\">bin</a>\n"
                  "<a href=\"l1.txt\">l1</a> <a href=\"l2.txt\">l2</a>\n"
                  "<img id=\"ad\" src=\"ads/banner.gif\"><img id=\"img\" src=\"img/plain.gif\">\n"
                  "</body></html>\n");
  }

  std::string Served(const std::string& name) const { return server.WwwDir() + "/files/" + name; }
  std::string Url(const std::string& name) const { return server.Url("/files/" + name); }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  std::string Logs() const {
    return "--- extension:\n" + extensionLog() + "\n--- chromium:\n" +
           ReadFileText(dir.file("chromium.log")) + "\n--- morvex:\n" + Log() + "\n--- nginx:\n" +
           server.AccessLog();
  }
  bool Intact(const std::string& path, const std::string& name) const {
    return fs::exists(path) && ReadFileText(path) == ReadFileText(Served(name));
  }

  TempDir dir;
  NginxServer server{MORVEX_TEST_SERVERS};
  std::string home = dir.path() + "/home";
  std::string downloads = dir.path() + "/morvex-downloads";
  // The extension's own log, read from its worker once the test reaches it.
  std::function<std::string()> extensionLog = [] { return std::string("(worker not reached)"); };
};

TEST_F(ChromiumTest, ClicksAndMenusReachMorvexAndBannersNeverLoad) {
  ChildProcess morvex(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(home + "/morvex.sock"); }, 20s)) << Log();
  const std::string extension = std::string(MORVEX_RESOURCES_DIR) + "/../browser/extension";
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
        const size_t at = targets.find("\"type\":\"service_worker\"");
        if (at == std::string::npos) return false;
        const size_t start = targets.rfind("\"targetId\":\"", at);
        worker = Chromium::Member(targets, "targetId", start);
        return !worker.empty();
      },
      30s))
      << "the extension's worker never started\n"
      << Logs();
  const std::string workerSession = Chromium::Member(
      chromium.Call("Target.attachToTarget", "{\"targetId\":\"" + worker + "\",\"flatten\":true}"),
      "sessionId");
  ASSERT_FALSE(workerSession.empty()) << Logs();
  extensionLog = [&] { return chromium.Evaluate(workerSession, "morvexLog.join('\\n')"); };
  // The banner rule in place before the page loads.
  ASSERT_TRUE(WaitFor(
      [&] {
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
  const size_t tab = targets.find("\"type\":\"page\"");
  ASSERT_NE(tab, std::string::npos) << targets;
  const std::string target =
      Chromium::Member(targets, "targetId", targets.rfind("\"targetId\":\"", tab));
  const std::string page = Chromium::Member(
      chromium.Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
      "sessionId");
  ASSERT_FALSE(page.empty()) << Logs();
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
  ASSERT_TRUE(WaitFor(
      [&] {
        click(200);
        return chromium.Evaluate(page, "window.seen === 1").find("\"value\":true") !=
               std::string::npos;
      },
      30s))
      << "the page never saw a click\n"
      << Logs();
  click(20);  // f.zip
  EXPECT_TRUE(WaitFor([&] { return Intact(downloads + "/f.zip", "f.zip"); }, 60s))
      << "the monitored download did not reach Morvex\n"
      << Logs();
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
  EXPECT_NE(byMenu.find("\"value\":1"), std::string::npos) << byMenu << "\n" << Logs();
  EXPECT_TRUE(WaitFor([&] { return Intact(downloads + "/l1.txt", "l1.txt"); }, 60s)) << Logs();

  const std::string requests = server.AccessLog();
  EXPECT_EQ(requests.find("/files/ads/banner.gif"), std::string::npos) << requests;
  EXPECT_NE(requests.find("/files/img/plain.gif"), std::string::npos) << requests;
  for (const auto& entry : fs::directory_iterator(dir.path() + "/Downloads"))
    EXPECT_EQ(entry.path().filename(), "plain.bin");
}

}  // namespace
