#include "ui/QtMainLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ui {

namespace {

// How often pumpUntil looks at its condition when nothing arrives: it may watch state that
// other threads change without posting anything.
constexpr std::chrono::milliseconds kRecheck{10};

// Far enough to mean "no limit" without overflowing the clock.
constexpr std::chrono::hours kLongestWait{24 * 365 * 100};

QEvent::Type CallEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> fn) : QEvent(CallEventType()), fn(std::move(fn)) {}
  std::function<void()> fn;
};

}  // namespace

class QtMainLoop::Receiver : public QObject {
 public:
  explicit Receiver(QtMainLoop& loop) : loop_(loop) {}

  bool event(QEvent* e) override {
    if (e->type() != CallEventType()) return QObject::event(e);
    loop_.runCall(static_cast<CallEvent*>(e)->fn);
    return true;
  }

 private:
  QtMainLoop& loop_;
};

QtMainLoop::QtMainLoop() : receiver_(new Receiver(*this)) {
  if (!QCoreApplication::instance()) {
    delete receiver_;
    throw std::logic_error("QtMainLoop needs a QCoreApplication");
  }
}

QtMainLoop::~QtMainLoop() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    timers_.clear();
  }
  // Deleting the receiver drops its queued calls (and its timers), which releases the callers
  // still waiting in invoke.
  delete receiver_;
}

void QtMainLoop::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  queued_.fetch_add(1);
  QCoreApplication::postEvent(receiver_, new CallEvent(std::move(fn)));
}

void QtMainLoop::runCall(const std::function<void()>& fn) {
  runGuarded(fn);
  queued_.fetch_sub(1);
  afterWork();
}

void QtMainLoop::afterWork() {
  if (pumpCheck_) {
    // A copy: the check may end the pump that installed it.
    std::function<void()> check = pumpCheck_;
    check();
  }
  if (queued_.load() == 0) runIdleHook();
}

platform::TimerId QtMainLoop::addTimer(std::chrono::milliseconds interval, std::function<void()> fn,
                                       bool repeat) {
  interval = std::max(interval, std::chrono::milliseconds(0));
  const platform::TimerId id = lastTimerId_.fetch_add(1) + 1;
  {
    std::lock_guard lock(mutex_);
    if (finished_) return id;
    // Listed at once, so a cancel that overtakes the start still finds it.
    timers_.emplace(id, nullptr);
  }
  if (isMainThread()) {
    startTimer(id, interval, std::move(fn), repeat);
  } else {
    post([this, id, interval, fn = std::move(fn), repeat]() mutable {
      startTimer(id, interval, std::move(fn), repeat);
    });
  }
  return id;
}

void QtMainLoop::startTimer(platform::TimerId id, std::chrono::milliseconds interval,
                            std::function<void()> fn, bool repeat) {
  auto* timer = new QTimer(receiver_);
  {
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) {
      delete timer;  // cancelled before it started
      return;
    }
    it->second = timer;
  }
  timer->setSingleShot(!repeat);
  timer->setInterval(interval);
  auto shared = std::make_shared<std::function<void()>>(std::move(fn));
  QObject::connect(timer, &QTimer::timeout, receiver_, [this, id, shared, repeat] {
    if (!repeat) stopTimer(id);
    runGuarded(*shared);
    afterWork();
  });
  timer->start();
}

void QtMainLoop::cancelTimer(platform::TimerId id) {
  if (isMainThread()) {
    stopTimer(id);
  } else {
    post([this, id] { stopTimer(id); });
  }
}

void QtMainLoop::stopTimer(platform::TimerId id) {
  QTimer* timer = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    timer = it->second;
    timers_.erase(it);
  }
  if (!timer) return;
  timer->stop();
  // The timer may be the one whose signal is being delivered right now.
  timer->deleteLater();
}

void QtMainLoop::run() {
  becomeMainThread();
  QEventLoop loop;
  bool quitting;
  {
    std::lock_guard lock(mutex_);
    quitting = quitRequested_;
    running_ = &loop;
  }
  if (!quitting) loop.exec();
  {
    std::lock_guard lock(mutex_);
    running_ = nullptr;
  }
  finish();
}

void QtMainLoop::quit() {
  std::lock_guard lock(mutex_);
  quitRequested_ = true;
  if (finished_) return;
  // Queued even on the main thread: quit() called from inside a call ends the loop once the
  // call has returned.
  QMetaObject::invokeMethod(
      receiver_,
      [this] {
        std::lock_guard inner(mutex_);
        if (running_) running_->quit();
      },
      Qt::QueuedConnection);
}

void QtMainLoop::finish() {
  std::map<platform::TimerId, QTimer*> timers;
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    timers.swap(timers_);
  }
  for (auto& [id, timer] : timers) {
    if (timer) timer->stop();
  }
  // What was queued before the end still runs; what those calls post is dropped.
  QCoreApplication::sendPostedEvents(receiver_, CallEventType());
}

bool QtMainLoop::pumpUntil(std::function<bool()> cond, std::chrono::milliseconds timeout) {
  if (!isMainThread()) throw std::logic_error("pumpUntil called outside the main thread");
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::min<std::chrono::milliseconds>(timeout, kLongestWait);
  if (cond()) return true;
  if (Clock::now() >= deadline) return false;

  QEventLoop local;
  bool met = false;
  std::exception_ptr error;
  auto check = [&] {
    if (met || error) return;
    try {
      met = cond();
    } catch (...) {
      error = std::current_exception();
    }
    if (met || error || Clock::now() >= deadline) local.quit();
  };
  QTimer tick;
  tick.setInterval(kRecheck);
  QObject::connect(&tick, &QTimer::timeout, check);
  tick.start();
  std::function<void()> outer = std::exchange(pumpCheck_, check);
  local.exec();
  pumpCheck_ = std::move(outer);
  if (error) std::rethrow_exception(error);
  return met;
}

}  // namespace ui
