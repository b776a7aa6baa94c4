#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/PlainMainLoop.h"

// A plain loop that counts what has been queued, so a test can wait until another thread's
// call sits in the queue before it decides what happens to it.
class PostCountingLoop : public platform::PlainMainLoop {
 public:
  void post(std::function<void()> fn) override {
    PlainMainLoop::post(std::move(fn));
    posted_.fetch_add(1);
  }

  // False when nothing came within the bound.
  bool waitForPosts(int count) const {
    for (int i = 0; i < 1000; ++i) {
      if (posted_.load() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  std::atomic<int> posted_{0};
};
