/*
 * Checks that SIGTERM and SIGINT sent to the process each become exactly one call on the
 * PlainMainLoop while a QuitSignals watcher lives, and that a watcher destroyed without seeing a
 * signal posts nothing. Block is called before any watcher exists so the signals reach the watcher
 * instead of ending the test process.
 */
#include "platform/QuitSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "platform/PlainMainLoop.h"

namespace {

using namespace std::chrono_literals;

TEST(QuitSignals, EachSignalBecomesOneCallOnTheLoopUntilTheWatcherEnds) {
  platform::QuitSignals::Block();
  platform::PlainMainLoop loop;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    int calls = 0;
    platform::QuitSignals quit(loop, [&] { ++calls; });
    kill(getpid(), signal);
    EXPECT_TRUE(loop.pumpUntil([&] { return calls == 1; }, 10s));
  }
  // Ending a watcher that saw no signal wakes its thread without posting anything.
  int calls = 0;
  {
    platform::QuitSignals quit(loop, [&] { ++calls; });
  }
  // Pumps for 50 ms with a condition that never holds, so any stray call would have time to run
  // before the count is checked.
  loop.pumpUntil([] { return false; }, 50ms);
  EXPECT_EQ(calls, 0);
}

}  // namespace
