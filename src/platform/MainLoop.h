#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>

namespace platform {

// Thrown by MainLoop::invoke when the loop can no longer run the call: it has finished (run()
// returned after quit()) or is being destroyed.
class LoopStopped : public std::runtime_error {
 public:
  LoopStopped() : std::runtime_error("the main loop has stopped") {}
};

// Thrown by MainLoop::invoke when its stop token fired before the call started.
class InvokeCancelled : public std::runtime_error {
 public:
  InvokeCancelled() : std::runtime_error("the call into the main thread was cancelled") {}
};

using TimerId = uint64_t;

// The main thread's event loop: the one thread that owns the program's state. Other threads
// reach it only through post() and invoke().
//
// Lifetime: a loop makes itself MainLoop::current() when constructed, replacing any other, and
// clears it when destroyed if it is still the current one. It must outlive every thread that
// uses it. run() returns after quit(); before returning it runs what is already queued and the
// loop is then finished for good: later posts are dropped, timers no longer fire, and invoke()
// from another thread throws LoopStopped. Work that must still reach the main thread during
// shutdown (workers reporting their end) therefore has to be waited for with pumpUntil() before
// quit() is called.
//
// Every call the loop runs (posted functions, timers, the idle hook) is guarded: an escaping
// exception goes to the exception handler and is swallowed.
class MainLoop {
 public:
  using ExceptionHandler =
      std::function<void(const std::string& className, const std::string& message)>;

  MainLoop();
  virtual ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  static MainLoop* current();

  // Queues fn to run on the main thread, after everything queued before it. Any thread.
  virtual void post(std::function<void()> fn) = 0;

  // Runs fn on the main thread and waits until it has run; on the main thread itself fn runs at
  // once. An exception from fn is rethrown here and not reported to the exception handler.
  // Throws LoopStopped when the loop finishes before fn could run. When stop is requested
  // before fn has started, fn will never run and InvokeCancelled is thrown; once fn has
  // started, invoke waits for it whatever the token says.
  void invoke(std::function<void()> fn, std::stop_token stop = {});

  // Runs fn on the main thread once after interval, or every interval when repeat is set.
  virtual TimerId addTimer(std::chrono::milliseconds interval, std::function<void()> fn,
                           bool repeat) = 0;
  // Unknown or already finished timers are ignored.
  virtual void cancelTimer(TimerId id) = 0;

  // Runs on the main thread each time the loop has done some work and nothing is left queued.
  // Set it from the main thread.
  void setIdleHook(std::function<void()> hook);

  // Replaces the default handler, which writes the exception to stderr. Set it from the main
  // thread. className is the demangled dynamic type, or "unknown" (with an empty message) for
  // something that is not a std::exception.
  void setExceptionHandler(ExceptionHandler handler);

  // Processes events until quit(); the calling thread becomes the main thread. Not re-entrant.
  virtual void run() = 0;
  // Makes run() return; any thread, also before run() has started.
  virtual void quit() = 0;

  // Processes events on the main thread until cond() holds (true) or timeout passes (false).
  // cond is checked before each round of work and at least every few milliseconds, so it may
  // also watch state changed by other threads. May be nested inside a call the loop runs.
  virtual bool pumpUntil(std::function<bool()> cond, std::chrono::milliseconds timeout) = 0;

  // True on the thread that constructed the loop, or that runs it once run() was called.
  bool isMainThread() const;

 protected:
  // The wrapper every call run by the loop goes through.
  void runGuarded(const std::function<void()>& fn) noexcept;
  void runIdleHook() noexcept;
  void becomeMainThread();

 private:
  void report(const std::string& className, const std::string& message) noexcept;

  std::atomic<std::thread::id> mainThread_;
  std::function<void()> idleHook_;
  ExceptionHandler exceptionHandler_;
};

}  // namespace platform
