#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Threads that wait a while for the next job when theirs is done: a crawl runs one short
// transfer per file, and starting a thread for each costs more than the transfer's own work.
// A job runs on an idle worker, or on a new one when none is idle. Workers never end while
// a job of theirs runs, and leave after kIdleTime without work.
class TWorkerPool {
 public:
  // The process's pool; never destroyed, so that idle workers outlive static destruction.
  static TWorkerPool& Shared();

  void Run(std::function<void()> job);

 private:
  TWorkerPool() = default;
  void Work(std::function<void()> job);

  static constexpr auto kIdleTime = std::chrono::seconds(5);
  static constexpr auto kSpinTime = std::chrono::microseconds(300);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  // Workers waiting for a job and not yet promised one.
  int idle_ = 0;
};
