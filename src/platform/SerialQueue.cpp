/*
 * Runs posted jobs in order on one worker thread, which Post starts at the first job. jobs_, busy_
 * and stopping_ are shared under mutex_; wake_ wakes the worker, and idle_ wakes Drain once the
 * queue is empty and no job is running.
 */
#include "platform/SerialQueue.h"

namespace platform {

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SerialQueue::Post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // The thread is started under the lock, so concurrent Posts start only one.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  wake_.notify_one();
}

void SerialQueue::Drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialQueue::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    // The worker returns only when stopping with an empty queue, so jobs queued before destruction
    // still run.
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      job();
    } catch (...) {
    }
    // The job is destroyed before relocking, so its captures are released outside the lock.
    job = nullptr;
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace platform
