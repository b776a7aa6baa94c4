#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Jobs that each wait until all of them have started: they finish only when every one of
// them got a worker of its own, also while earlier workers sit idle in the pool.
struct TGathering {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  int finished = 0;

  void Job(int expected) {
    std::unique_lock<std::mutex> lock(mutex);
    ++started;
    changed.notify_all();
    if (changed.wait_for(lock, 10s, [&] { return started >= expected; })) ++finished;
    changed.notify_all();
  }

  bool WaitFinished(int expected) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return finished >= expected; });
  }
};

}  // namespace

TEST(WorkerPoolTest, JobsRunAtOnceOnIdleAndNewWorkers) {
  TWorkerPool& pool = TWorkerPool::Shared();
  for (int round : {1, 4, 2}) {
    // Shared: a job left waiting by a failed round must not outlive its gathering.
    auto gathering = std::make_shared<TGathering>();
    for (int i = 0; i < round; ++i) pool.Run([gathering, round] { gathering->Job(round); });
    EXPECT_TRUE(gathering->WaitFinished(round)) << "round of " << round;
  }
}
