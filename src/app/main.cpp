#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandLine.h"
#include "app/HeadlessHost.h"
#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "platform/FileLock.h"
#include "platform/HandOverClient.h"
#include "platform/MorvexHome.h"
#include "platform/PlainMainLoop.h"

namespace {

// SIGINT and SIGTERM end the program the way the Exit command does: through the main loop.
void QuitOnSignals(platform::MainLoop& loop) {
  std::thread([&loop] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    loop.quit();
  }).detach();
}

void BlockQuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// A second instance hands its argument to the first and ends.
int ForwardToRunning(const std::string& home, const std::vector<std::string>& args) {
  using platform::HandOverClient;
  const std::string socket = home + "/morvex.sock";
  const auto timeout = std::chrono::seconds(1);
  HandOverClient::send(socket, HandOverClient::Message::Show, "", timeout);
  if (!args.empty()) {
    int reply = HandOverClient::send(socket, HandOverClient::Message::CopyData, args[0], timeout);
    if (reply < 0) {
      std::fprintf(stderr, "morvex: another Morvex holds %s but does not answer\n", home.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  try {
    line = TCommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: %s\n%s", e.what(), TCommandLine::Usage());
    return 2;
  }
  BlockQuitSignals();

  const std::string home = platform::MorvexHome::Resolve(line.home);
  try {
    platform::MorvexHome::Ensure(home);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: %s\n", e.what());
    return 1;
  }
  auto instanceLock = std::make_unique<platform::FileLock>(home + "/morvex.lock");
  if (!instanceLock->tryLock()) return ForwardToRunning(home, line.args);

  platform::MorvexHome::Seed(home, platform::MorvexHome::ResourcesDir());
  platform::PlainMainLoop loop;
  TSucker sucker(home, loop, std::move(instanceLock));
  loop.setExceptionHandler([&sucker](const std::string& className, const std::string& message) {
    sucker.Log("EXCEPTION: " + className + " => " + message);
  });
  if (!sucker.Start()) {
    std::fprintf(stderr, "morvex: %s\n", Msg().OptionsMissing.c_str());
    return 1;
  }
  THeadlessHost host(sucker);
  host.Start();
  sucker.SignalLoaded();
  if (!line.args.empty()) host.Receive(line.args[0]);

  QuitOnSignals(loop);
  loop.run();

  host.Stop();
  sucker.Shutdown();
  return 0;
}
