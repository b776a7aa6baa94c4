/*
 * Starts Morvex from the command line. After parsing, early exits are taken for help, version, a
 * refused certificate and --send; then the process claims the home's instance lock. If another
 * instance owns the home, the arguments are forwarded to it over the home's socket. Otherwise the
 * lock passes to TSucker, which runs on the window's loop or a plain one, and the run goes to the
 * desktop, a project runner, a --once runner, or a headless server that lives until a quit signal.
 */
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CaCertificate.h"
#include "app/CommandLine.h"
#include "app/MirrorProject.h"
#include "app/OnceRunner.h"
#include "app/ProjectRunner.h"
#include "app/RemotePassword.h"
#include "app/TypedUrl.h"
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

// A second instance hands its arguments to the first and ends. A URL typed here is a request
// the monitoring rules do not judge; a file goes by its absolute path.
int ForwardToRunning(const std::string& home, const TCommandLine& line) {
  using platform::HandOverClient;
  const std::string socket = home + "/morvex.sock";
  const auto timeout = std::chrono::seconds(2);
  // These options shape only this process's own run, which here ends after forwarding, so the user
  // is told they have no effect.
  if (line.tries > 0 || line.retryWait >= 0 || !line.caCertificate.empty()) {
    std::fprintf(stderr,
                 "morvex: the Morvex running with %s keeps its own --tries, --retry-wait and "
                 "--ca-certificate\n",
                 home.c_str());
  }
  if (!line.once) HandOverClient::send(socket, HandOverClient::Message::Show, "", timeout);
  if (line.options && HandOverClient::send(socket, HandOverClient::Message::Options, "", timeout) !=
                          platform::kHandOverTaken) {
    std::fprintf(stderr, "morvex: the Morvex running with %s has no window for its options\n",
                 home.c_str());
  }
  // Without --once only the first argument is handed over; with it, every argument is.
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
    const std::string text = TTypedUrl::HandOverText(line.args[i]);
    const int reply =
        HandOverClient::send(socket, HandOverClient::Message::CopyData, text, timeout, kAnswerWait);
    if (reply < 0) {
      std::fprintf(stderr, "morvex: another Morvex holds %s but does not answer\n", home.c_str());
      // An instance that does not answer stops the forwarding of the remaining arguments; only
      // under --once does this give a failure status.
      return line.once ? 1 : 0;
    }
    // A project file is reopened and answered 0; a URL not added has its reason in the log.
    if (reply != platform::kHandOverTaken && text[0] == '#') {
      std::fprintf(stderr,
                   "morvex: %s: not added by the Morvex running with %s (its log says why)\n",
                   line.args[i].c_str(), home.c_str());
      ++failures;
    }
  }
  if (line.once) {
    std::printf("Morvex is already running with %s: handed %zu URL(s) over to it.\n", home.c_str(),
                count - static_cast<size_t>(failures));
  }
  return failures == 0 ? 0 : 1;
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

// Later compared by value to tell an unreachable display apart from unset variables.
constexpr const char* kUnreachable = "the display cannot be reached";

// Why no window can open; empty when one can.
std::string NoDisplayReason() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!(set("DISPLAY") || set("WAYLAND_DISPLAY")))
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return platform::DisplayReachable() ? std::string() : kUnreachable;
}

// The command that finishes what an interrupted --once leaves: the same home.
std::string ResumeCommand(const std::string& home) {
  if (home.empty()) return "morvex --once";
  // A home made only of these characters goes unquoted. Any other home is wrapped in single
  // quotes, with each quote written as '\''; for example, my dir becomes 'my dir'.
  if (home.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+=@%,:") ==
      std::string::npos)
    return "morvex --once --home " + home;
  std::string quoted = "'";
  for (char c : home) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "morvex --once --home " + quoted + "'";
}

// --tries and --retry-wait, in force for this run and never saved.
void ApplyRunOptions(TSucker& sucker, const TCommandLine& line) {
  if (line.tries > 0) {
    // For example, --tries 3 sets RetryDownload to 3, FtpRetry to 2 and NntpRetry to 3.
    sucker.SetForRun(&TSOptions::RetryDownload, line.tries);
    // FtpRetry counts the tries after the first; NntpRetry, as RetryDownload, all of them.
    sucker.SetForRun(&TSOptions::FtpRetry, line.tries - 1);
    sucker.SetForRun(&TSOptions::NntpRetry, line.tries);
  }
  if (line.retryWait >= 0) sucker.SetForRun(&TSOptions::ErrorWait, line.retryWait);
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  try {
    line = TCommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    // Status 2 marks a usage error, both here and for a refused certificate.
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
  if (!line.caCertificate.empty()) {
    const std::string refusal = TCaCertificate::Refusal(line.caCertificate);
    if (!refusal.empty()) {
      std::fprintf(stderr, "morvex: --ca-certificate %s\n%s", refusal.c_str(),
                   TCommandLine::Hint());
      return 2;
    }
    // The certificate is trusted before the home is resolved, for every mode below; a forwarded
    // run keeps the other instance's own, as ForwardToRunning warns.
    TCaCertificate::Trust(line.caCertificate);
  }
  if (line.once) {
    // --once arguments are completed here, before the lock decides whether they run in this
    // process or are forwarded.
    for (std::string& arg : line.args) arg = TTypedUrl::OnceArg(arg);
  }
  platform::QuitSignals::Block();

  const std::string home = platform::MorvexHome::Resolve(line.home);
  // --send needs neither the lock nor a created home: it only talks to a running instance.
  if (line.send) return SendToRunning(home, TTypedUrl::SendText(line.args[0]));
  try {
    platform::MorvexHome::Ensure(home);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: %s\n", e.what());
    return 1;
  }
  // Whoever holds this lock owns the home; if another process holds it, this process never starts
  // the engine.
  auto instanceLock = std::make_unique<platform::FileLock>(home + "/morvex.lock");
  if (!instanceLock->tryLock()) {
    // A running instance takes the password itself, and a project cannot be run beside it.
    if (line.setRemotePassword) return SetRemotePassword(home, stdin, true);
    if (!line.project.empty()) {
      std::fprintf(stderr, "morvex: Morvex already runs with the home %s\n", home.c_str());
      return 1;
    }
    return ForwardToRunning(home, line);
  }
  // The window needs a display; --headless, --once and --project never open it.
  const bool wantsWindow = !line.headless && !line.once && line.project.empty();
  const std::string noDisplay = wantsWindow ? NoDisplayReason() : std::string();
  if (line.options && !noDisplay.empty()) {
    std::fprintf(stderr, "morvex: --options opens the options dialog, which needs a display: %s\n",
                 noDisplay.c_str());
    return 1;
  }

  try {
    // A failure to seed the home is reported but does not stop the start.
    platform::MorvexHome::Seed(home, platform::MorvexHome::ResourcesDir());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: %s\n", e.what());
  }
  if (line.setRemotePassword) return SetRemotePassword(home, stdin, false);
  std::unique_ptr<ui::TDesktop> desktop;
  std::unique_ptr<platform::MainLoop> plainLoop;
  if (wantsWindow && noDisplay.empty()) {
    desktop = std::make_unique<ui::TDesktop>(argc, argv);
  } else {
    // Unset display variables fall back to no window silently; only an unreachable display is
    // reported.
    if (noDisplay == kUnreachable) {
      std::fprintf(stderr, "morvex: %s; running without a window\n", kUnreachable);
    }
    plainLoop = std::make_unique<platform::PlainMainLoop>();
  }
  platform::MainLoop& loop = desktop ? desktop->Loop() : *plainLoop;
  TSucker sucker(home, loop, std::move(instanceLock));
  // With --project, only that project is opened, not the ones listed in the home.
  sucker.OpenListedProjects = line.project.empty();
  ApplyRunOptions(sucker, line);
  // Exceptions caught by the loop are written to the engine's log with their class and message.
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
  // What was given on the command line arrives as another instance would hand it over.
  std::vector<std::string> handOver;
  // The window or the headless server receives the arguments in the same text a second instance
  // would send, so both paths share one handling.
  if (line.project.empty() && !line.once) {
    for (const std::string& arg : line.args) handOver.push_back(TTypedUrl::HandOverText(arg));
  }
  if (desktop) {
    return desktop->Run(sucker, handOver, line.options);
  }
  THeadlessDialogs dialogs(sucker);
  TSCapture capture(sucker, dialogs);
  THeadlessHost host(sucker, capture);
  host.Start();
  // Without a window nobody is asked, so the desktop and the browsers stay as they are.
  sucker.SignalLoaded();

  if (!line.project.empty()) {
    if (!line.mirror.empty()) {
      try {
        // The mirror project file is written before the runner opens it; on failure the engine and
        // the capture host are stopped before exiting with 1.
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
    // line.home is the home as typed, so an empty one resumes with the default home as well.
    TOnceRunner runner(sucker, line.args, line.dir, ResumeCommand(line.home));
    platform::QuitSignals quit(loop, [&runner] { runner.Interrupt(); });
    const int status = runner.Run();
    host.Stop();
    return status;
  }
  THeadlessPowerConfirm powerConfirm(sucker);
  TRemoteAdmin remote(sucker, powerConfirm);
  // The remote server is applied now, and again after every options change.
  remote.Apply();
  sucker.Hooks.OnOptionsChanged = [&remote] { remote.Apply(); };
  // Headless, only the first command-line argument is received.
  if (!handOver.empty()) host.Receive(handOver[0]);
  sucker.StartWatchers();
  // On a quit signal, the remote server and the capture host stop before the engine shuts down and
  // the loop returns.
  platform::QuitSignals quit(loop, [&] {
    remote.Stop();
    host.Stop();
    sucker.Shutdown();
    loop.quit();
  });
  loop.run();
  return 0;
}
