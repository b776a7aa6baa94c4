#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MirrorProject.h"
#include "app/OnceRunner.h"
#include "app/ProjectRunner.h"
#include "app/RemotePassword.h"
#include "app/VersionText.h"
#include "capture/ClassCapture.h"
#include "capture/HeadlessDialogs.h"
#include "capture/HeadlessHost.h"
#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "engine/NzbImport.h"
#include "platform/DisplayProbe.h"
#include "platform/ExceptionText.h"
#include "platform/FileLock.h"
#include "platform/HandOverClient.h"
#include "platform/MorvexHome.h"
#include "platform/PlainMainLoop.h"
#include "platform/QuitSignals.h"
#include "remote/HeadlessPowerConfirm.h"
#include "remote/RemoteAdmin.h"
#include "ui/Desktop.h"

namespace {

// The instance may be asking its user (the add dialog) before it answers a hand-over.
constexpr auto kAnswerWait = std::chrono::hours(1);

// "#" and the URL as comma text: downloaded whatever the monitoring rules say.
std::string DownloadRequest(const std::string& url) {
  std::string quoted = "#\"";
  for (char c : url) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A second instance hands its arguments to the first and ends. Its URL meets the capture
// rules, as a browser's click would; those of --once are meant to be downloaded.
int ForwardToRunning(const std::string& home, const TCommandLine& line) {
  using platform::HandOverClient;
  const std::string socket = home + "/morvex.sock";
  const auto timeout = std::chrono::seconds(2);
  if (!line.once) HandOverClient::send(socket, HandOverClient::Message::Show, "", timeout);
  if (line.options && HandOverClient::send(socket, HandOverClient::Message::Options, "", timeout) !=
                          platform::kHandOverTaken) {
    std::fprintf(stderr, "morvex: the Morvex running with %s has no window for its options\n",
                 home.c_str());
  }
  const size_t count = line.once ? line.args.size() : std::min<size_t>(1, line.args.size());
  int failures = 0;
  for (size_t i = 0; i < count; ++i) {
    // A malformed NZB is refused here, where its user reads the reason.
    if (!line.once && TNzbImport::IsNzbName(line.args[i])) {
      try {
        TNzbFile::Load(line.args[i]);
      } catch (const ENzbError& e) {
        std::fprintf(stderr, "morvex: %s: %s\n", line.args[i].c_str(), e.what());
        return 1;
      }
    }
    // A file named relative to this directory means nothing to the other instance.
    std::error_code ec;
    const std::string text = line.once ? DownloadRequest(line.args[i])
                             : std::filesystem::exists(line.args[i], ec)
                                 ? std::filesystem::absolute(line.args[i], ec).string()
                                 : line.args[i];
    const int reply =
        HandOverClient::send(socket, HandOverClient::Message::CopyData, text, timeout, kAnswerWait);
    if (reply < 0) {
      std::fprintf(stderr, "morvex: another Morvex holds %s but does not answer\n", home.c_str());
      return line.once ? 1 : 0;
    }
    failures += reply != platform::kHandOverTaken;
  }
  if (line.once) {
    std::printf("Morvex is already running with %s: handed %zu URL(s) over to it.\n", home.c_str(),
                count - static_cast<size_t>(failures));
    return failures == 0 ? 0 : 1;
  }
  return 0;
}

// Hands TEXT to the instance running with the home and prints its reply; never starts one.
int SendToRunning(const std::string& home, const std::string& text) {
  using platform::HandOverClient;
  const int reply = HandOverClient::send(home + "/morvex.sock", HandOverClient::Message::CopyData,
                                         text, std::chrono::seconds(5), kAnswerWait);
  if (reply < 0) {
    std::printf("morvex: no running Morvex answered for %s\n", home.c_str());
    return 1;
  }
  std::printf("%d\n", reply);
  return 0;
}

// The window needs a display; --headless and --once never open it.
bool WantsDesktop(const TCommandLine& line) {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (line.headless || line.once || !line.project.empty() ||
      !(set("DISPLAY") || set("WAYLAND_DISPLAY")))
    return false;
  if (platform::DisplayReachable()) return true;
  std::fprintf(stderr, "morvex: the display cannot be reached; running without a window\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  try {
    line = TCommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: %s\n%s", e.what(), TCommandLine::Hint());
    return 2;
  }
  if (line.help) {
    std::fputs(TCommandLine::Help(), stdout);
    return 0;
  }
  if (line.version) {
    std::fputs(VersionText(ui::TDesktop::QtVersion()).c_str(), stdout);
    return 0;
  }
  platform::QuitSignals::Block();

  const std::string home = platform::MorvexHome::Resolve(line.home);
  if (line.send) return SendToRunning(home, line.args[0]);
  try {
    platform::MorvexHome::Ensure(home);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: %s\n", e.what());
    return 1;
  }
  auto instanceLock = std::make_unique<platform::FileLock>(home + "/morvex.lock");
  if (!instanceLock->tryLock()) {
    if (line.setRemotePassword) return SetRemotePassword(home, stdin, true);
    if (!line.project.empty()) {
      std::fprintf(stderr, "morvex: Morvex already runs with the home %s\n", home.c_str());
      return 1;
    }
    return ForwardToRunning(home, line);
  }

  try {
    platform::MorvexHome::Seed(home, platform::MorvexHome::ResourcesDir());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: %s\n", e.what());
  }
  if (line.setRemotePassword) return SetRemotePassword(home, stdin, false);
  std::unique_ptr<ui::TDesktop> desktop;
  std::unique_ptr<platform::MainLoop> plainLoop;
  if (WantsDesktop(line)) {
    desktop = std::make_unique<ui::TDesktop>(argc, argv);
  } else {
    plainLoop = std::make_unique<platform::PlainMainLoop>();
  }
  platform::MainLoop& loop = desktop ? desktop->Loop() : *plainLoop;
  TSucker sucker(home, loop, std::move(instanceLock));
  sucker.OpenListedProjects = line.project.empty();
  loop.setExceptionHandler([&sucker](const std::string& className, const std::string& message) {
    sucker.Log(platform::ExceptionText(className, message));
  });
  if (!sucker.Start()) {
    std::fprintf(stderr, "morvex: %s\n", Msg().OptionsMissing.c_str());
    if (desktop) ui::TDesktop::ShowError(Msg().OptionsMissing);
    return 1;
  }
  const std::string notice = sucker.RecoveryNotice();
  if (!notice.empty()) {
    std::fprintf(stderr, "morvex: %s\n", notice.c_str());
    if (desktop) ui::TDesktop::ShowError(notice);
  }
  if (desktop) {
    return desktop->Run(sucker, line.args, line.options);
  }
  THeadlessDialogs dialogs(sucker);
  TSCapture capture(sucker, dialogs);
  THeadlessHost host(sucker, capture);
  host.Start();
  // Without a window nobody is asked, so the desktop and the browsers stay as they are.
  if (line.options) std::fprintf(stderr, "morvex: no display: the options dialog cannot open\n");
  sucker.SignalLoaded();

  if (!line.project.empty()) {
    if (!line.mirror.empty()) {
      try {
        TMirrorProject::Write(line);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "morvex: %s\n", e.what());
        sucker.Shutdown();
        host.Stop();
        return 1;
      }
    }
    TProjectRunner runner(sucker, line);
    platform::QuitSignals quit(loop, [&runner] { runner.Stop(); });
    const int status = runner.Run();
    host.Stop();
    return status;
  }
  if (line.once) {
    TOnceRunner runner(sucker, line.args, line.dir);
    platform::QuitSignals quit(loop, [&runner] { runner.Stop(); });
    const int status = runner.Run();
    host.Stop();
    return status;
  }
  THeadlessPowerConfirm powerConfirm(sucker);
  TRemoteAdmin remote(sucker, powerConfirm);
  remote.Apply();
  sucker.Hooks.OnOptionsChanged = [&remote] { remote.Apply(); };
  if (!line.args.empty()) host.Receive(line.args[0]);
  sucker.StartWatchers();
  platform::QuitSignals quit(loop, [&] {
    remote.Stop();
    host.Stop();
    sucker.Shutdown();
    loop.quit();
  });
  loop.run();
  return 0;
}
