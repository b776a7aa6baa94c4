/*
 * Tests platform::SerialQueue: jobs posted from one thread run one at a time in posting order, a
 * job that throws is dropped while later jobs still run, Drain waits for every queued job, and
 * destroying the queue still runs what is left.
 */
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueueTest, JobsRunOneAtATimeInOrderAndDrainWaitsForThem) {
  platform::SerialQueue queue;
  std::vector<int> order;  // touched by the queue's thread only until Drain returns
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    queue.Post([&, i] {
      if (++running > 1) overlapped = true;
      // Leave decrements the counter in its destructor, so the count also drops when job 7 leaves
      // by throwing.
      struct Leave {
        std::atomic<int>& count;
        ~Leave() { --count; }
      } leave{running};
      if (i == 7) throw std::runtime_error("dropped, the next job still runs");
      order.push_back(i);
    });
  }
  queue.Drain();
  // 199 because job 7 throws before its push_back.
  ASSERT_EQ(order.size(), 199u);
  for (size_t k = 1; k < order.size(); ++k) EXPECT_LT(order[k - 1], order[k]);
  EXPECT_FALSE(overlapped);
}

TEST(SerialQueueTest, DestroyingRunsWhatIsStillQueued) {
  std::atomic<int> ran{0};
  {
    platform::SerialQueue queue;
    // The first job sleeps so the other 50 are still queued when the queue goes out of scope.
    queue.Post([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    for (int i = 0; i < 50; ++i) queue.Post([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
