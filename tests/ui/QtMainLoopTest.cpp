/*
 * Tests the Qt-backed main loop. Worker threads hand calls to the main thread through post, which
 * returns at once, and invoke, which blocks until the call has run. Timers can be added and
 * cancelled from any thread, and pumpUntil turns the loop until a predicate holds or a bound
 * passes. Each test builds its own loop on the test thread and pumps it with pumpUntil or run, so
 * queued work gets its turn. The shutdown tests check that quit and destruction make waiting or
 * late invokes throw platform::LoopStopped instead of blocking.
 */
#include "ui/QtMainLoop.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using ui::QtMainLoop;

namespace {

// Every wait is capped at ten seconds, so a loop that never runs a call fails the test instead of
// hanging it.
constexpr auto kBound = 10s;

template <class T>
bool Settles(std::future<T>& future) {
  // A timeout only returns false and leaves the future unread, so get() can still be called
  // afterwards.
  return future.wait_for(kBound) == std::future_status::ready;
}

TEST(QtMainLoop, PostedCallsRunInOrderOnTheMainThreadAndInvokeWaitsForThem) {
  QtMainLoop loop;
  std::vector<int> seen;
  // Starts true and is ANDed with each check, so a single call off the main thread leaves it
  // false.
  std::atomic<bool> onMain{true};
  auto worker = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200; ++i) loop.post([&, i] { seen.push_back(i); });
    int answer = 0;
    // invoke returns only after the main thread has run the lambda, so answer is already set when
    // the worker returns it.
    loop.invoke([&] {
      onMain = onMain && loop.isMainThread();
      answer = static_cast<int>(seen.size());
    });
    return answer;
  });
  // The worker needs the main thread to turn; its future becomes ready only once invoke has
  // returned.
  ASSERT_TRUE(
      loop.pumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }, kBound));
  // The invoke was queued after the 200 posts, so it saw all of them.
  EXPECT_EQ(worker.get(), 200);
  EXPECT_TRUE(onMain);
  // seen is written only by posted calls on the main thread and is read here after the worker has
  // finished.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
}

// A worker blocked in invoke must not wait for a modal dialog to close: the dialog's own event
// loop runs the call.
TEST(QtMainLoop, InvokeFromAWorkerRunsWhileAModalDialogIsOpen) {
  QtMainLoop loop;
  QDialog dialog;
  std::atomic<bool> ran{false};
  std::future<void> worker;
  // A zero-delay single shot fires from inside dialog.exec(), so the worker starts while the modal
  // loop is already running.
  QTimer::singleShot(0, &dialog, [&] {
    worker = std::async(std::launch::async, [&] {
      loop.invoke([&] { ran = true; });
      // The accept is posted only after invoke returned, so an Accepted result proves the call ran
      // inside the dialog's loop.
      loop.post([&] { dialog.accept(); });
    });
  });
  // Ends the dialog anyway if the call never ran, so a fault fails instead of hanging.
  QTimer::singleShot(kBound, &dialog, [&] { dialog.reject(); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(ran);
  ASSERT_TRUE(Settles(worker));
}

TEST(QtMainLoop, TimersFireOnceRepeatedlyOrNotAtAll) {
  QtMainLoop loop;
  int once = 0, repeated = 0, cancelled = 0;
  loop.addTimer(
      1ms, [&] { ++once; }, false);
  const auto repeating = loop.addTimer(
      1ms, [&] { ++repeated; }, true);
  const auto never = loop.addTimer(
      1ms, [&] { ++cancelled; }, false);
  // Cancelled before the loop is ever pumped, so its callback must never run.
  loop.cancelTimer(never);
  ASSERT_TRUE(loop.pumpUntil([&] { return repeated >= 3; }, kBound));
  loop.cancelTimer(repeating);
  const int stopped = repeated;
  // Another timer proves the loop went on turning after the cancel.
  bool later = false;
  // Twenty milliseconds spans many 1 ms periods, so a repeat that survived the cancel would raise
  // repeated above stopped.
  loop.addTimer(
      20ms, [&] { later = true; }, false);
  ASSERT_TRUE(loop.pumpUntil([&] { return later; }, kBound));
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, stopped);
  EXPECT_EQ(cancelled, 0);
}

TEST(QtMainLoop, TimersAddedAndCancelledFromOtherThreadsRunOnTheMainThread) {
  QtMainLoop loop;
  std::atomic<bool> fired{false}, onMain{false}, cancelledFired{false};
  // Both timers are added, and one cancelled, off the main thread, and the thread is joined before
  // any pumping.
  std::thread([&] {
    loop.addTimer(
        1ms,
        [&] {
          fired = true;
          onMain = loop.isMainThread();
        },
        false);
    const auto id = loop.addTimer(
        30ms, [&] { cancelledFired = true; }, false);
    // The 60 ms timer below outlasts this 30 ms one, so a cancel that did not take would have
    // fired first.
    loop.cancelTimer(id);
  }).join();
  ASSERT_TRUE(loop.pumpUntil([&] { return fired.load(); }, kBound));
  EXPECT_TRUE(onMain);
  bool later = false;
  loop.addTimer(
      60ms, [&] { later = true; }, false);
  ASSERT_TRUE(loop.pumpUntil([&] { return later; }, kBound));
  EXPECT_FALSE(cancelledFired);
}

TEST(QtMainLoop, EscapingExceptionsGoToTheHandlerAndTheIdleHookRunsAfterWork) {
  QtMainLoop loop;
  std::vector<std::string> reported;
  // The handler receives the exception's class name and its message separately.
  loop.setExceptionHandler([&](const std::string& cls, const std::string& message) {
    reported.push_back(cls + " => " + message);
  });
  int idle = 0;
  loop.setIdleHook([&] { ++idle; });
  bool after = false;
  // The following post still runs, showing an escaping exception does not stop the loop.
  loop.post([] { throw std::out_of_range("index 7"); });
  loop.post([&] { after = true; });
  ASSERT_TRUE(loop.pumpUntil([&] { return after && idle > 0; }, kBound));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "std::out_of_range => index 7");
}

TEST(QtMainLoop, PumpUntilSeesOtherThreadsAndGivesUpAtTheTimeout) {
  QtMainLoop loop;
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    flag = true;
  });
  // The flag is set on another thread after 20 ms; the predicate is re-checked while pumping, so
  // the change is seen.
  EXPECT_TRUE(loop.pumpUntil([&] { return flag.load(); }, kBound));
  setter.join();
  // A predicate that never holds makes pumpUntil return false once 30 ms have passed.
  EXPECT_FALSE(loop.pumpUntil([] { return false; }, 30ms));
}

TEST(QtMainLoop, RunEndsOnQuitAfterQueuedWorkAndLaterInvokesThrow) {
  QtMainLoop loop;
  bool queuedRan = false;
  // quit is called from a second thread while this call runs, and the post queued after it must
  // still run before run returns.
  loop.post([&] {
    std::thread([&] { loop.quit(); }).join();
    loop.post([&] { queuedRan = true; });
  });
  loop.run();
  EXPECT_TRUE(queuedRan);
  // The loop has stopped, so invoke must throw rather than wait for a main thread that no longer
  // turns.
  auto late = std::async(std::launch::async, [&] { loop.invoke([] {}); });
  ASSERT_TRUE(Settles(late));
  EXPECT_THROW(late.get(), platform::LoopStopped);
}

TEST(QtMainLoop, QuitBeforeRunReturnsAtOnce) {
  QtMainLoop loop;
  loop.quit();
  // With quit already requested, run returns at once; otherwise the test would hang here.
  loop.run();
  SUCCEED();
}

// Counts what was queued, so the test knows the worker's call sits in the queue.
class CountingLoop : public QtMainLoop {
 public:
  // posted is bumped only after the base post has queued the call, so a nonzero count means the
  // call is already in the queue.
  void post(std::function<void()> fn) override {
    QtMainLoop::post(std::move(fn));
    posted.fetch_add(1);
  }
  std::atomic<int> posted{0};
};

// The loop is never pumped, so the worker's invoke can only end through the loop's destruction.
TEST(QtMainLoop, DestroyingTheLoopReleasesWaitingInvokes) {
  std::future<void> waiting;
  {
    CountingLoop loop;
    waiting = std::async(std::launch::async, [&] { loop.invoke([] {}); });
    // Waits up to ten seconds for the worker to queue its one call.
    for (int i = 0; i < 1000 && loop.posted.load() == 0; ++i) std::this_thread::sleep_for(10ms);
    // Leaving the scope destroys the loop with that call still queued and unrun.
    ASSERT_EQ(loop.posted.load(), 1);
  }
  ASSERT_TRUE(Settles(waiting));
  EXPECT_THROW(waiting.get(), platform::LoopStopped);
}

}  // namespace
