/*
 * Runs posted calls and timers on the thread that calls run or pumpUntil. post and addTimer fill a
 * queue and a timer map under one mutex and wake a condition variable; run and pumpUntil wait in
 * waitForWork and then call dispatch. Every call and timer runs with the lock released, so it may
 * post, add or cancel timers without deadlocking. dispatch runs only the calls queued when it
 * starts, then the due timers, then the idle hook if any of that ran. Once finished_ is set, by
 * the destructor or by finish at the end of run, post and addTimer drop what they are given.
 */
#include "platform/PlainMainLoop.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

namespace {

// How often pumpUntil looks at its condition when no event arrives: it may watch state that
// other threads change without posting anything.
constexpr std::chrono::milliseconds kRecheck{10};

// Far enough to mean "no limit" without overflowing the clock.
constexpr std::chrono::hours kLongestWait{24 * 365 * 100};

}  // namespace

PlainMainLoop::~PlainMainLoop() {
  std::deque<std::function<void()>> dropped;
  std::map<TimerId, Timer> timers;
  {
    std::lock_guard lock(mutex_);
    // Setting finished_ in the same locked step as the swap keeps a later post or addTimer from
    // refilling what is being dropped here.
    finished_ = true;
    dropped.swap(queue_);
    timers.swap(timers_);
  }
  // Dropping the queued calls here, outside the lock, releases their invoke callers.
}

void PlainMainLoop::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    queue_.push_back(std::move(fn));
  }
  wake_.notify_all();
}

TimerId PlainMainLoop::addTimer(std::chrono::milliseconds interval, std::function<void()> fn,
                                bool repeat) {
  // A negative interval is clamped to zero, so such a timer is due at the next dispatch.
  interval = std::max(interval, std::chrono::milliseconds(0));
  // The callback is shared so fireDueTimers can copy it out and run it unlocked, even if the timer
  // is cancelled or erased while it runs.
  auto shared = std::make_shared<std::function<void()>>(std::move(fn));
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    // The id is taken even after finish, so the caller still gets a distinct id, which cancelTimer
    // then treats as unknown.
    id = ++lastTimerId_;
    if (finished_) return id;
    timers_.emplace(id, Timer{Clock::now() + interval, interval, repeat, std::move(shared)});
  }
  wake_.notify_all();
  return id;
}

void PlainMainLoop::cancelTimer(TimerId id) {
  // The node is declared before the lock, so it is destroyed after the lock is released, and its
  // callback dies outside the mutex; an unknown id yields an empty node and nothing happens.
  decltype(timers_)::node_type cancelled;
  std::lock_guard lock(mutex_);
  cancelled = timers_.extract(id);
}

void PlainMainLoop::run() {
  becomeMainThread();
  for (;;) {
    // Waiting until time_point::max() ends only on queued work, a due timer or quit. Quit is
    // checked before dispatch, so calls still queued run in finish instead.
    waitForWork(Clock::time_point::max(), true);
    {
      std::lock_guard lock(mutex_);
      if (quitRequested_) break;
    }
    dispatch();
  }
  finish();
}

void PlainMainLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quitRequested_ = true;
  }
  wake_.notify_all();
}

bool PlainMainLoop::pumpUntil(std::function<bool()> cond, std::chrono::milliseconds timeout) {
  if (!isMainThread()) throw std::logic_error("pumpUntil called outside the main thread");
  // Capping at kLongestWait keeps a huge timeout such as milliseconds::max() from overflowing the
  // deadline.
  auto deadline = Clock::now() + std::min<std::chrono::milliseconds>(timeout, kLongestWait);
  for (;;) {
    if (cond()) return true;
    auto now = Clock::now();
    if (now >= deadline) return false;
    // The wait ends at least every kRecheck, so a condition changed by another thread without a
    // post is seen within about 10 ms. stopOnQuit is false, so a pending quit does not make each
    // wait return at once.
    waitForWork(std::min(deadline, now + kRecheck), false);
    dispatch();
  }
}

void PlainMainLoop::waitForWork(Clock::time_point wakeBy, bool stopOnQuit) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty() || (stopOnQuit && quitRequested_)) return;
    auto now = Clock::now();
    if (now >= wakeBy) return;
    auto until = wakeBy;
    // The wait ends at the earliest timer due time if that is sooner than wakeBy; a timer that is
    // already due returns at once.
    for (const auto& [id, timer] : timers_) until = std::min(until, timer.due);
    if (until <= now) return;
    // With neither a deadline nor a timer, only a notify can end the wait.
    if (until == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, until);
    }
  }
}

void PlainMainLoop::dispatch() {
  size_t queued;
  {
    std::lock_guard lock(mutex_);
    queued = queue_.size();
  }
  // Only what is queued now: calls that keep posting must not starve the timers.
  bool worked = false;
  // runOneQueued returns false once the queue is empty, which ends the loop early.
  for (size_t i = 0; i < queued && runOneQueued(); ++i) worked = true;
  if (fireDueTimers()) worked = true;
  if (!worked) return;
  bool empty;
  {
    std::lock_guard lock(mutex_);
    empty = queue_.empty();
  }
  // The idle hook runs only if nothing was posted during the work; otherwise a later dispatch runs
  // it.
  if (empty) runIdleHook();
}

bool PlainMainLoop::runOneQueued() {
  std::function<void()> fn;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    // The call is moved out and the lock dropped before it runs, so it can post again.
    fn = std::move(queue_.front());
    queue_.pop_front();
  }
  runGuarded(fn);
  return true;
}

bool PlainMainLoop::fireDueTimers() {
  // One now serves the whole pass. A repeating timer's next due time is counted from this pass,
  // not from when it was due: with a 100 ms interval, due at 1000 ms and fired at 1250 ms, it is
  // next due at 1350 ms, so missed ticks are not replayed.
  auto now = Clock::now();
  std::vector<TimerId> due;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, timer] : timers_) {
      if (timer.due <= now) due.push_back(id);
    }
  }
  bool fired = false;
  for (TimerId id : due) {
    std::shared_ptr<std::function<void()>> fn;
    {
      std::lock_guard lock(mutex_);
      auto it = timers_.find(id);
      if (it == timers_.end()) continue;  // cancelled by a timer that ran before it
      fn = it->second.fn;
      if (it->second.repeat) {
        it->second.due = now + it->second.interval;
      } else {
        timers_.erase(it);
      }
    }
    // The shared fn keeps the callback alive even if it cancels its own timer while running.
    runGuarded(*fn);
    fired = true;
  }
  return fired;
}

void PlainMainLoop::finish() {
  std::deque<std::function<void()>> left;
  std::map<TimerId, Timer> timers;
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    left.swap(queue_);
    timers.swap(timers_);
  }
  // Calls left over at quit still run once. The queue is already closed, so anything they post is
  // dropped, and the swapped-out timers are destroyed without running.
  bool worked = !left.empty();
  for (auto& fn : left) runGuarded(fn);
  if (worked) runIdleHook();
}

}  // namespace platform
