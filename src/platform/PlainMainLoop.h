#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/MainLoop.h"

namespace platform {

// The main loop without a windowing toolkit: a queue and a condition variable. Serves headless
// mode and the tests.
class PlainMainLoop : public MainLoop {
 public:
  PlainMainLoop() = default;
  ~PlainMainLoop() override;

  void post(std::function<void()> fn) override;
  TimerId addTimer(std::chrono::milliseconds interval, std::function<void()> fn,
                   bool repeat) override;
  void cancelTimer(TimerId id) override;
  void run() override;
  void quit() override;
  bool pumpUntil(std::function<bool()> cond, std::chrono::milliseconds timeout) override;

 private:
  using Clock = std::chrono::steady_clock;

  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds interval;
    bool repeat;
    std::shared_ptr<std::function<void()>> fn;
  };

  // Waits until there is work, a timer is due, quit() was called or wakeBy passes.
  void waitForWork(Clock::time_point wakeBy, bool stopOnQuit);
  // Runs the calls queued now and the timers due now, then the idle hook if that was any work.
  void dispatch();
  bool runOneQueued();
  bool fireDueTimers();
  void finish();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::map<TimerId, Timer> timers_;
  TimerId lastTimerId_ = 0;
  bool quitRequested_ = false;
  bool finished_ = false;
};

}  // namespace platform
