/*
 * Provides the thread-independent part of MainLoop: the process-wide current-loop pointer, the
 * cross-thread hand-off behind invoke, and the guarded running of loop work with exception
 * reporting. invoke wraps fn in a Ticket that only the posted lambda holds, and waits on a shared
 * Call whose state moves from Pending to Running to Done or Failed. It can instead move from
 * Pending to Abandoned, when the loop destroys the lambda unrun, or to Cancelled, when the
 * caller's token fires first. Every state change happens under the Call's mutex, so only one of
 * these paths can win.
 */
#include "platform/MainLoop.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/DemangledName.h"
#include "platform/ExceptionText.h"

namespace platform {

namespace {

// Set by each constructor and cleared only by the loop it still names; atomic because current()
// may be read from any thread.
std::atomic<MainLoop*> currentLoop{nullptr};

void WriteToStderr(const std::string& className, const std::string& message) {
  std::string line = ExceptionText(className, message) + "\n";
  std::fputs(line.c_str(), stderr);
}

// What the caller of invoke waits on.
struct Call {
  enum class State { Pending, Running, Done, Failed, Abandoned, Cancelled };
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::Pending;
  std::exception_ptr error;
};

// Held only by the queued function. A loop that drops the function unrun (it finished, or is
// being destroyed) destroys the last copy, which releases the caller instead of leaving it
// waiting forever.
class Ticket {
 public:
  Ticket(std::shared_ptr<Call> call, std::function<void()> fn)
      : call_(std::move(call)), fn_(std::move(fn)) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;

  // Runs when the last copy of the posted lambda is destroyed: a Ticket never run is still Pending
  // and becomes Abandoned, which wakes the caller with LoopStopped. After run() the state is past
  // Pending and nothing changes.
  ~Ticket() { settleIf(Call::State::Pending, Call::State::Abandoned, nullptr); }

  void run() {
    {
      std::lock_guard lock(call_->mutex);
      if (call_->state != Call::State::Pending) return;  // cancelled meanwhile
      call_->state = Call::State::Running;
    }
    std::exception_ptr error;
    try {
      fn_();
    } catch (...) {
      error = std::current_exception();
    }
    settleIf(Call::State::Running, error ? Call::State::Failed : Call::State::Done, error);
  }

 private:
  // Moves the Call only from the expected state, so the destructor cannot overwrite Done or
  // Failed, and a late run() cannot overwrite Cancelled.
  void settleIf(Call::State from, Call::State to, std::exception_ptr error) {
    std::lock_guard lock(call_->mutex);
    if (call_->state != from) return;
    call_->state = to;
    call_->error = std::move(error);
    call_->changed.notify_all();
  }

  std::shared_ptr<Call> call_;
  std::function<void()> fn_;
};

}  // namespace

MainLoop::MainLoop() : mainThread_(std::this_thread::get_id()), exceptionHandler_(WriteToStderr) {
  currentLoop.store(this);
}

MainLoop::~MainLoop() {
  MainLoop* self = this;
  // Clears the pointer only if it still names this loop, so destroying an older loop leaves a
  // newer one current.
  currentLoop.compare_exchange_strong(self, nullptr);
}

MainLoop* MainLoop::current() {
  return currentLoop.load();
}

void MainLoop::invoke(std::function<void()> fn, std::stop_token stop) {
  if (isMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<Call>();
  {
    // The inner scope drops this function's reference, so the posted lambda holds the only one and
    // its destruction alone decides Abandoned.
    auto ticket = std::make_shared<Ticket>(call, std::move(fn));
    post([ticket] { ticket->run(); });
  }
  // Registered before taking the lock: a token already stopped runs the callback right here.
  std::stop_callback wake(stop, [call] {
    std::lock_guard lock(call->mutex);
    call->changed.notify_all();
  });
  std::unique_lock lock(call->mutex);
  // Wakes on a final state, or on a stop request while still Pending; a Running call is waited for
  // even after a stop request.
  call->changed.wait(lock, [&] {
    return (call->state != Call::State::Pending && call->state != Call::State::Running) ||
           (call->state == Call::State::Pending && stop.stop_requested());
  });
  switch (call->state) {
    case Call::State::Pending:
      // Set under the same lock run() takes, so a Ticket that reaches the loop afterwards sees
      // Cancelled and skips fn.
      call->state = Call::State::Cancelled;
      throw InvokeCancelled();
    case Call::State::Abandoned:
      throw LoopStopped();
    case Call::State::Failed:
      std::rethrow_exception(call->error);
    default:
      return;
  }
}

void MainLoop::setIdleHook(std::function<void()> hook) {
  idleHook_ = std::move(hook);
}

void MainLoop::setExceptionHandler(ExceptionHandler handler) {
  // An empty handler restores the stderr default.
  exceptionHandler_ = handler ? std::move(handler) : ExceptionHandler(WriteToStderr);
}

bool MainLoop::isMainThread() const {
  return mainThread_.load() == std::this_thread::get_id();
}

void MainLoop::runGuarded(const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    report(DemangledName(typeid(e)), e.what());
  } catch (...) {
    report("unknown", "");
  }
}

void MainLoop::runIdleHook() noexcept {
  if (!idleHook_) return;
  // A copy, so that the hook may replace itself while it runs.
  std::function<void()> hook = idleHook_;
  runGuarded(hook);
}

void MainLoop::becomeMainThread() {
  mainThread_.store(std::this_thread::get_id());
}

void MainLoop::report(const std::string& className, const std::string& message) noexcept {
  try {
    exceptionHandler_(className, message);
  } catch (...) {
    // A handler that throws still gets its exception written to stderr, which keeps report
    // noexcept.
    WriteToStderr(className, message);
  }
}

}  // namespace platform
