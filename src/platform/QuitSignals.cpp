#include "platform/QuitSignals.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

#include "platform/MainLoop.h"

namespace platform {

namespace {

std::atomic<bool> requested{false};

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void QuitSignals::Block() {
  const sigset_t set = QuitSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool QuitSignals::Requested() {
  return requested;
}

QuitSignals::QuitSignals(MainLoop& loop, std::function<void()> onQuit)
    : thread_([this, &loop, onQuit = std::move(onQuit)] {
        const sigset_t set = QuitSet();
        int signal = 0;
        sigwait(&set, &signal);
        if (ending_) return;
        requested = true;
        loop.post(onQuit);
      }) {}

QuitSignals::~QuitSignals() {
  // The signal the thread waits for, sent to it alone: it wakes and sees that it must not post.
  ending_ = true;
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

}  // namespace platform
