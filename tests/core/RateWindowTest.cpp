#include "core/RateWindow.h"

#include <gtest/gtest.h>

namespace {

using Clock = TRateWindow::Clock;
using std::chrono::seconds;

TEST(RateWindow, CountsWithinItsSpanThenRestartsOnItsAverage) {
  const Clock::time_point t0 = Clock::now();
  TRateWindow window(20, 10, t0);
  EXPECT_EQ(window.Projected(8192, t0), 8192);  // an empty, new window: the chunk itself
  window.Account(100'000, t0 + seconds(5));
  EXPECT_EQ(window.Projected(0, t0 + seconds(5)), 20'000);
  EXPECT_EQ(window.Projected(50'000, t0 + seconds(5)), 30'000);

  // After more than 20 s the window is rescaled to its rate over 10 s: a burst then still
  // sees the old average.
  EXPECT_EQ(window.Projected(1, t0 + seconds(25)), 100'000 / 25 * 10 / 10);
  window.Account(1'000'000, t0 + seconds(25));  // dropped on the restart
  EXPECT_EQ(window.Bytes(), 40'000);
  EXPECT_EQ(window.Projected(0, t0 + seconds(25)), 4'000);

  // Add keeps the bytes of the call in the rescaled average.
  TRateWindow speed(10, 5, t0);
  EXPECT_EQ(speed.Add(1000, t0 + seconds(2)), 2);
  EXPECT_EQ(speed.Add(10'000, t0 + seconds(11)), 5);
  EXPECT_EQ(speed.Bytes(), 5000);
}

TEST(RateWindow, WaitsJustLongEnoughToComeBackToTheRate) {
  const Clock::time_point t0 = Clock::now();
  TRateWindow window(20, 10, t0);
  window.Account(10'000, t0);
  // 10 000 bytes in the first second at 10 000 bytes/s: the next 5000 must wait half a second.
  EXPECT_EQ(window.WaitFor(5000, 10'000, t0 + std::chrono::milliseconds(200)).count(), 500);
  EXPECT_EQ(window.WaitFor(5000, 10'000, t0 + std::chrono::milliseconds(1500)).count(), 0);
  // Fractions of a second count: at 2.5 s, 25 000 bytes fit, not just 20 000.
  EXPECT_EQ(window.Projected(15'000, t0 + std::chrono::milliseconds(2500)), 10'000);
}

}  // namespace
