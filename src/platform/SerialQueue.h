#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Runs jobs one after another, in the order they were posted, on a thread of its own (started
// by the first job), so work on files that must not overlap leaves the caller's thread. A job
// handles its own errors: one that throws is dropped and the next one runs.
class SerialQueue {
 public:
  SerialQueue() = default;
  ~SerialQueue();  // runs what is queued, then stops
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void Post(std::function<void()> job);
  // Waits until every job posted so far has run.
  void Drain();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;  // a job is running
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
