#include "remote/LoginThrottle.h"

#include <gtest/gtest.h>

#include "remote/RemoteLimits.h"

namespace {

using namespace std::chrono_literals;
using remote::TLoginThrottle;
using Clock = TLoginThrottle::Clock;

TEST(LoginThrottle, ThePauseDoublesWithEachFailureUpToTheMost) {
  const struct {
    int failures;
    Clock::duration pause;
  } cases[] = {{0, 0s}, {1, 1s}, {2, 2s}, {3, 4s}, {5, 16s}, {6, 30s}, {1000, 30s}};
  for (const auto& c : cases) EXPECT_EQ(TLoginThrottle::Pause(c.failures), c.pause) << c.failures;
}

TEST(LoginThrottle, GuessesFromOneAddressTakeTurnsAndOthersAreNotDelayed) {
  TLoginThrottle throttle;
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(throttle.Turn("127.0.0.3", t0), t0);
  throttle.Failed("127.0.0.3", t0);
  // Guesses sent side by side: each checked at its own turn, one pause apart, and those whose
  // turn lies too far ahead refused unchecked.
  std::vector<Clock::time_point> turns;
  int refused = 0;
  for (int i = 0; i < 20; ++i) {
    if (auto turn = throttle.Turn("127.0.0.3", t0)) {
      turns.push_back(*turn);
    } else {
      ++refused;
    }
  }
  ASSERT_FALSE(turns.empty());
  EXPECT_EQ(turns.front(), t0 + 1s);
  for (size_t i = 1; i < turns.size(); ++i) EXPECT_EQ(turns[i] - turns[i - 1], 1s);
  EXPECT_LE(turns.back() - t0, remote::kMaxLoginWait);
  EXPECT_GT(refused, 0);
  // Another address, a right login among them, is checked at once.
  EXPECT_EQ(throttle.Turn("127.0.0.4", t0), t0);
  EXPECT_EQ(throttle.Turn("::1", t0), t0);
}

TEST(LoginThrottle, FailuresGrowThePauseAndASuccessForgetsThem) {
  TLoginThrottle throttle;
  Clock::time_point now = Clock::now();
  for (int i = 0; i < 4; ++i) {
    auto turn = throttle.Turn("10.0.0.1", now);
    ASSERT_TRUE(turn);
    now = *turn;
    throttle.Failed("10.0.0.1", now);
  }
  // After four failures the next check waits eight seconds.
  EXPECT_EQ(throttle.Turn("10.0.0.1", now), now + 8s);
  throttle.Succeeded("10.0.0.1");
  EXPECT_EQ(throttle.Turn("10.0.0.1", now), now);
  // Failures are forgotten after a quiet quarter of an hour.
  throttle.Failed("10.0.0.2", now);
  EXPECT_EQ(throttle.Turn("10.0.0.2", now + 16min), now + 16min);
}

}  // namespace
