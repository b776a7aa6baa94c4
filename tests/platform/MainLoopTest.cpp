/*
 * Exercises platform::MainLoop through PlainMainLoop and PostCountingLoop. Other threads post
 * calls, invoke calls and wait for them, add timers, and watch the loop run them on its main
 * thread while the test pumps with pumpUntil or run. Exceptions escaping posted calls, timers and
 * the idle hook go to the handler set with setExceptionHandler, while exceptions from invoke go
 * back to the caller. A loop that has finished or been destroyed releases waiting invokes with
 * LoopStopped, a stop token cancels a call that has not started, and current tracks the newest
 * live loop.
 */
#include "platform/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/PlainMainLoop.h"
#include "platform/PostCountingLoop.h"

using namespace std::chrono_literals;
using platform::PlainMainLoop;

namespace morvex_test {
// A class of its own inside a namespace, used to check that reported class names are demangled
// with their namespace.
class DiskFull : public std::runtime_error {
 public:
  DiskFull() : std::runtime_error("no space left") {}
};
}  // namespace morvex_test

namespace {

constexpr auto kBound = 10s;

// Waits for a worker's result without ever hanging the test run.
template <class T>
bool Settles(std::future<T>& future) {
  return future.wait_for(kBound) == std::future_status::ready;
}

template <class T>
bool Ready(std::future<T>& future) {
  // Polls the future without waiting, for use as a pumpUntil condition.
  return future.wait_for(0s) == std::future_status::ready;
}

struct Reported {
  std::vector<std::string> classes;
  std::vector<std::string> messages;
};

// Collects each reported exception's class and message in order, so a test can check both.
void Record(platform::MainLoop& loop, Reported& reported) {
  loop.setExceptionHandler([&reported](const std::string& cls, const std::string& message) {
    reported.classes.push_back(cls);
    reported.messages.push_back(message);
  });
}

TEST(MainLoop, PostedCallsRunInOrderPerThread) {
  PlainMainLoop loop;
  std::vector<int> seen;
  std::atomic<int> count{0};
  // The two threads post values from 0 and from 10000, so each value shows which thread posted it.
  auto poster = [&](int base) {
    for (int i = 0; i < 500; ++i) {
      loop.post([&, value = base + i] {
        seen.push_back(value);
        ++count;
      });
    }
  };
  std::thread a(poster, 0);
  std::thread b(poster, 10000);
  ASSERT_TRUE(loop.pumpUntil([&] { return count == 1000; }, kBound));
  a.join();
  b.join();
  // lastB starts at 9999, so the first value expected from the second thread is 10000.
  int lastA = -1, lastB = 9999;
  for (int value : seen) {
    int& last = value < 10000 ? lastA : lastB;
    // Values from the two threads may interleave, but each thread's values must arrive in the
    // order they were posted.
    EXPECT_EQ(value, last + 1);
    last = value;
  }
}

TEST(MainLoop, InvokeFromWorkersRunsOnMainThreadAndWaits) {
  PlainMainLoop loop;
  int total = 0;  // touched on the main thread only
  std::atomic<int> finished{0};
  std::atomic<int> wrongThread{0};
  std::atomic<int> notWaited{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        int result = 0;
        loop.invoke([&] {
          if (!loop.isMainThread()) ++wrongThread;
          result = ++total;
        });
        // The call sets result to at least 1, so 0 would mean invoke returned before its call ran.
        if (result == 0) ++notWaited;
      }
      ++finished;
    });
  }
  // Workers stay blocked in invoke until this thread pumps, so the pumping must come before the
  // joins.
  bool done = loop.pumpUntil([&] { return finished == 4; }, kBound);
  for (auto& worker : workers) worker.join();
  ASSERT_TRUE(done);
  // Four workers each make 50 calls, 200 in all, and each call counted once.
  EXPECT_EQ(total, 200);
  EXPECT_EQ(wrongThread, 0);
  EXPECT_EQ(notWaited, 0);
}

TEST(MainLoop, InvokeOnMainThreadRunsInlineAndThrowsThrough) {
  PlainMainLoop loop;
  bool ran = false;
  loop.invoke([&] { ran = true; });
  EXPECT_TRUE(ran);
  // On the main thread invoke runs the call directly, so its exception reaches the caller.
  EXPECT_THROW(loop.invoke([] { throw morvex_test::DiskFull(); }), morvex_test::DiskFull);
}

TEST(MainLoop, InvokeExceptionGoesToCallerNotHandler) {
  PlainMainLoop loop;
  Reported reported;
  Record(loop, reported);
  auto worker = std::async(std::launch::async, [&]() -> std::string {
    try {
      loop.invoke([] { throw morvex_test::DiskFull(); });
    } catch (const morvex_test::DiskFull& e) {
      return e.what();
    }
    return "nothing thrown";
  });
  ASSERT_TRUE(loop.pumpUntil([&] { return Ready(worker); }, kBound));
  EXPECT_EQ(worker.get(), "no space left");
  // Pumps a little longer, so a report that came later would still be seen.
  loop.pumpUntil([] { return false; }, 20ms);
  EXPECT_TRUE(reported.classes.empty());
}

TEST(MainLoop, EscapingExceptionsAreReportedByDemangledClassAndSwallowed) {
  struct Case {
    const char* where;
    std::function<void()> thrower;
    std::string cls;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"std exception", [] { throw std::runtime_error("boom"); }, "std::runtime_error", "boom"},
      {"own class in a namespace", [] { throw morvex_test::DiskFull(); }, "morvex_test::DiskFull",
       "no space left"},
      {"derived std exception", [] { (void)std::vector<int>().at(3); }, "std::out_of_range", ""},
      {"not an exception", [] { throw 42; }, "unknown", ""},
  };
  enum class Via { Post, Timer, Idle };
  for (const auto& c : cases) {
    for (Via via : {Via::Post, Via::Timer, Via::Idle}) {
      SCOPED_TRACE(std::string(c.where) + " via " + std::to_string(static_cast<int>(via)));
      PlainMainLoop loop;
      Reported reported;
      Record(loop, reported);
      bool after = false;
      if (via == Via::Post) loop.post(c.thrower);
      if (via == Via::Timer) loop.addTimer(0ms, c.thrower, false);
      if (via == Via::Idle) {
        // The hook removes itself before throwing, so it throws only once.
        loop.setIdleHook([&] {
          loop.setIdleHook(nullptr);
          c.thrower();
        });
        // An empty post gives the loop work to finish, after which the idle hook runs.
        loop.post([] {});
      }
      ASSERT_TRUE(loop.pumpUntil([&] { return !reported.classes.empty(); }, kBound));
      // A call posted after the report must still run, which shows the loop survived the
      // exception.
      loop.post([&] { after = true; });
      ASSERT_TRUE(loop.pumpUntil([&] { return after; }, kBound)) << "loop died";
      ASSERT_EQ(reported.classes.size(), 1u);
      EXPECT_EQ(reported.classes[0], c.cls);
      if (!c.message.empty()) {
        EXPECT_EQ(reported.messages[0], c.message);
      }
    }
  }
}

TEST(MainLoop, TimersFireOnMainThreadOnceRepeatedlyOrNotAtAll) {
  PlainMainLoop loop;
  int once = 0, repeated = 0, cancelled = 0;
  bool sentinel = false;
  std::atomic<int> offMain{0};
  loop.addTimer(
      1ms, [&] { ++once; }, false);
  // The id is declared first so the lambda captures it by reference; it is assigned before the
  // loop can fire the timer.
  platform::TimerId repeating = 0;
  repeating = loop.addTimer(
      1ms,
      [&] {
        if (!loop.isMainThread()) ++offMain;
        // The repeating timer cancels itself from its own callback on the third run.
        if (++repeated == 3) loop.cancelTimer(repeating);
      },
      true);
  platform::TimerId doomed = loop.addTimer(
      5ms, [&] { ++cancelled; }, false);
  loop.cancelTimer(doomed);
  loop.cancelTimer(9999);  // unknown: ignored
  ASSERT_TRUE(loop.pumpUntil([&] { return repeated == 3; }, kBound));
  // Anything due before the sentinel has had its chance by the time the sentinel fires.
  loop.addTimer(
      30ms, [&] { sentinel = true; }, false);
  ASSERT_TRUE(loop.pumpUntil([&] { return sentinel; }, kBound));
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, 3);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(offMain, 0);
}

TEST(MainLoop, TimerAddedFromAnotherThreadWakesTheLoop) {
  PlainMainLoop loop;
  std::atomic<bool> fired{false};
  std::thread adder([&] {
    loop.addTimer(
        1ms, [&] { fired = true; }, false);
  });
  ASSERT_TRUE(loop.pumpUntil([&] { return fired.load(); }, kBound));
  adder.join();
}

TEST(MainLoop, IdleHookRunsWhenQueuedWorkIsDoneAndNotWhileIdle) {
  PlainMainLoop loop;
  std::vector<std::string> events;
  loop.setIdleHook([&] { events.push_back("idle"); });
  for (const char* name : {"a", "b", "c"}) loop.post([&events, name] { events.push_back(name); });
  ASSERT_TRUE(loop.pumpUntil([&] { return !events.empty() && events.back() == "idle"; }, kBound));
  EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "c", "idle"}));
  // With no work queued, pumpUntil times out and returns false, and the idle hook stays silent.
  EXPECT_FALSE(loop.pumpUntil([] { return false; }, 50ms));
  EXPECT_EQ(events.size(), 4u) << "idle hook ran without any work";
  loop.post([&] { events.push_back("d"); });
  // Six events: the new call d and the idle hook that follows it.
  ASSERT_TRUE(loop.pumpUntil([&] { return events.size() == 6; }, kBound));
  EXPECT_EQ(events[5], "idle");
}

TEST(MainLoop, PumpUntilNoticesConditionsChangedByOtherThreads) {
  PlainMainLoop loop;
  std::atomic<bool> flag{false};
  std::thread setter([&] { flag = true; });
  EXPECT_TRUE(loop.pumpUntil([&] { return flag.load(); }, kBound));
  setter.join();
  // A condition that never holds returns false once the time runs out.
  EXPECT_FALSE(loop.pumpUntil([] { return false; }, 1ms));
}

TEST(MainLoop, RunEndsOnQuitFromAnotherThreadAfterRunningQueuedWork) {
  PostCountingLoop loop;
  auto worker = std::async(std::launch::async, [&] {
    int result = 0;
    loop.invoke([&] { result = 7; });
    return result;
  });
  // The invoke is queued before quit, and run still executes it before returning.
  ASSERT_TRUE(loop.waitForPosts(1));
  std::thread quitter([&] { loop.quit(); });
  quitter.join();
  loop.run();
  ASSERT_TRUE(Settles(worker));
  EXPECT_EQ(worker.get(), 7);
}

TEST(MainLoop, InvokeAfterTheLoopFinishedThrowsInsteadOfHanging) {
  PlainMainLoop loop;
  bool timerFired = false;
  // Quits from within a posted call, so run returns once that call is done.
  loop.post([&] { loop.quit(); });
  loop.run();
  auto worker = std::async(std::launch::async, [&] { loop.invoke([] {}); });
  ASSERT_TRUE(Settles(worker)) << "invoke hangs on a finished loop";
  // invoke on a finished loop throws LoopStopped instead of waiting for a call that will never
  // run.
  EXPECT_THROW(worker.get(), platform::LoopStopped);
  bool posted = false;
  // Posts and timers added after the loop finished never run.
  loop.post([&] { posted = true; });
  loop.addTimer(
      0ms, [&] { timerFired = true; }, false);
  loop.pumpUntil([] { return false; }, 20ms);
  EXPECT_FALSE(posted);
  EXPECT_FALSE(timerFired);
}

TEST(MainLoop, DestroyingTheLoopReleasesWaitingInvokes) {
  auto loop = std::make_unique<PostCountingLoop>();
  bool ran = false;
  auto worker = std::async(std::launch::async, [&] { loop->invoke([&] { ran = true; }); });
  ASSERT_TRUE(loop->waitForPosts(1));
  // Destroying the loop while the invoke waits in its queue ends the invoke with LoopStopped, and
  // the call never runs.
  loop.reset();
  ASSERT_TRUE(Settles(worker));
  EXPECT_THROW(worker.get(), platform::LoopStopped);
  EXPECT_FALSE(ran);
}

TEST(MainLoop, StopTokenCancelsOnlyACallNotYetStarted) {
  PostCountingLoop loop;
  std::stop_source source;
  bool ran = false;
  auto cancelled =
      std::async(std::launch::async, [&] { loop.invoke([&] { ran = true; }, source.get_token()); });
  ASSERT_TRUE(loop.waitForPosts(1));
  // Stopping before any pumping cancels the queued call, and invoke throws InvokeCancelled.
  source.request_stop();
  ASSERT_TRUE(Settles(cancelled));
  EXPECT_THROW(cancelled.get(), platform::InvokeCancelled);
  loop.pumpUntil([] { return false; }, 20ms);
  EXPECT_FALSE(ran) << "a cancelled call ran later";

  std::stop_source late;
  auto started = std::async(std::launch::async, [&] {
    loop.invoke(
        [&] {
          // A stop requested while the call is already running does not cancel it, and invoke
          // returns normally.
          late.request_stop();
          ran = true;
        },
        late.get_token());
  });
  ASSERT_TRUE(loop.pumpUntil([&] { return Ready(started); }, kBound));
  EXPECT_NO_THROW(started.get());
  EXPECT_TRUE(ran);
}

TEST(MainLoop, CurrentIsTheNewestLiveLoop) {
  // Holds only while no other loop is alive when the test starts.
  EXPECT_EQ(platform::MainLoop::current(), nullptr);
  auto first = std::make_unique<PlainMainLoop>();
  EXPECT_EQ(platform::MainLoop::current(), first.get());
  auto second = std::make_unique<PlainMainLoop>();
  EXPECT_EQ(platform::MainLoop::current(), second.get());
  // Destroying the older loop leaves the newer one current.
  first.reset();
  EXPECT_EQ(platform::MainLoop::current(), second.get())
      << "a loop that is not current must not unregister another";
  second.reset();
  // With both loops gone, current is null again.
  EXPECT_EQ(platform::MainLoop::current(), nullptr);
}

}  // namespace
