#include "engine/WorkerPool.h"

#include <thread>

TWorkerPool& TWorkerPool::Shared() {
  static TWorkerPool* const pool = new TWorkerPool;
  return *pool;
}

void TWorkerPool::Run(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_ > 0) {
      --idle_;
      jobs_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  std::thread([this, job = std::move(job)]() mutable { Work(std::move(job)); }).detach();
}

void TWorkerPool::Work(std::function<void()> job) {
  for (;;) {
    job();
    job = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    ++idle_;
    // The next job usually follows within a fraction of a millisecond (the main thread takes
    // the end notice and starts the next transfer): waking a sleeping thread for it costs more
    // than a small file's whole transfer, so the worker first yields a short while.
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
    while (jobs_.empty() && std::chrono::steady_clock::now() < spinUntil) {
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
    if (!wake_.wait_for(lock, kIdleTime, [this] { return !jobs_.empty(); })) {
      --idle_;
      return;
    }
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
}
