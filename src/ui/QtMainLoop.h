#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "platform/MainLoop.h"

class QEventLoop;
class QTimer;

namespace ui {

// The main loop on Qt's event loop, for the desktop. Calls travel as posted events, so every
// event loop of the main thread runs them, the nested one of a modal dialog included: a worker
// waiting in invoke() never deadlocks with a dialog. A QCoreApplication must exist; the loop
// belongs to the thread that creates it.
class QtMainLoop : public platform::MainLoop {
 public:
  QtMainLoop();
  ~QtMainLoop() override;

  void post(std::function<void()> fn) override;
  platform::TimerId addTimer(std::chrono::milliseconds interval, std::function<void()> fn,
                             bool repeat) override;
  void cancelTimer(platform::TimerId id) override;
  void run() override;
  void quit() override;
  bool pumpUntil(std::function<bool()> cond, std::chrono::milliseconds timeout) override;

 private:
  class Receiver;
  friend class Receiver;

  void runCall(const std::function<void()>& fn);
  void startTimer(platform::TimerId id, std::chrono::milliseconds interval,
                  std::function<void()> fn, bool repeat);
  void stopTimer(platform::TimerId id);
  void afterWork();
  void finish();

  std::mutex mutex_;
  Receiver* receiver_;
  bool finished_ = false;
  bool quitRequested_ = false;
  std::atomic<long> queued_{0};
  std::atomic<platform::TimerId> lastTimerId_{0};
  std::map<platform::TimerId, QTimer*> timers_;  // main thread only
  QEventLoop* running_ = nullptr;
  // The innermost pumpUntil's check, run after each call so it ends without waiting a tick.
  std::function<void()> pumpCheck_;
};

}  // namespace ui
