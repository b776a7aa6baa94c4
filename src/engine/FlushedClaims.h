#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ClassDownload.h"

// What the lists may claim of the downloads whose files are open without waiting for their
// data to reach the disk: the parts and progress each had in the newest save whose flush of
// the open files has ended. A save made so waits for no other download's data (a new file is
// named on record before it is created while big ones stream). Main thread, but for the call
// Note returns.
class TSFlushedClaims {
 public:
  // A save that flushes the `open` downloads' files before it is written: notes their claims
  // now. The returned call marks them flushed; the writer's thread runs it after the flush.
  std::function<void()> Note(const std::vector<TSDownload*>& open);
  // Until Release, each of `open` saves its newest flushed claim for the file as it is opened
  // now, or none (a file opened or resized since claims nothing yet).
  void Use(const std::vector<TSDownload*>& open);
  void Release(const std::vector<TSDownload*>& open);

 private:
  // Moves the snapshots up to the newest flushed one out of flight: their claims, where
  // flushed, become each download's flushed claim.
  void TakeFlushed();

  struct TSnapshot {
    std::shared_ptr<std::atomic<bool>> flushed;
    std::vector<std::pair<std::string, TSDownload::TClaim>> claims;  // by record Id
  };
  // Saves whose flush may still be on its way; a flush that failed leaves its snapshot unused.
  std::deque<TSnapshot> inFlight_;
  static constexpr size_t kMaxInFlight = 32;
  std::map<std::string, TSDownload::TClaim> flushed_;
  const TSDownload::TClaim none_{};
};
