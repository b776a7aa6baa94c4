#include "remote/PeerLogLimit.h"

#include <gtest/gtest.h>

#include "remote/PeerTable.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(PeerLogLimit, OneLinePerAddressAndMinuteWithTheCountOfTheRest) {
  remote::TPeerLogLimit limit;
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(limit.Admit("attempt 127.0.0.2", t0), 0u);
  for (int i = 1; i <= 500; ++i) {
    EXPECT_FALSE(limit.Admit("attempt 127.0.0.2", t0 + std::chrono::milliseconds(i * 100)));
  }
  // Other addresses and kinds have their own line.
  EXPECT_EQ(limit.Admit("attempt 127.0.0.3", t0 + 1s), 0u);
  EXPECT_EQ(limit.Admit("password 127.0.0.2", t0 + 1s), 0u);
  // A minute on, the next line says how many were left out.
  EXPECT_EQ(limit.Admit("attempt 127.0.0.2", t0 + 61s), 500u);
  EXPECT_FALSE(limit.Admit("attempt 127.0.0.2", t0 + 62s));
}

TEST(PeerTable, StaysWithinItsCapacityWhateverTheAddresses) {
  remote::TPeerTable<int> table(100, 1h);
  const Clock::time_point t0 = Clock::now();
  table.Touch("kept", t0 + 1s) = 7;
  for (int i = 0; i < 10000; ++i) {
    table.Touch("fd00::" + std::to_string(i), t0 + std::chrono::milliseconds(i)) = i;
    // The address in use stays while others come and go.
    if (i % 10 == 0) table.Touch("kept", t0 + std::chrono::milliseconds(i));
    ASSERT_LE(table.Size(), 100u);
  }
  EXPECT_EQ(table.Touch("kept", t0 + 10s), 7);
  // An entry untouched for the forgetting time starts again.
  EXPECT_EQ(table.Touch("kept", t0 + 2h), 0);
}

}  // namespace
