#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "remote/PeerTable.h"

namespace remote {

// Keeps a flood of refused requests out of the log: one line per client address and kind of
// line per kLogInterval; the lines left out are counted and the count goes with the next line.
class TPeerLogLimit {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether to write the line now, and then how many were left out before it.
  std::optional<uint64_t> Admit(const std::string& key, Clock::time_point now);

 private:
  struct TState {
    bool logged = false;
    Clock::time_point last;
    uint64_t skipped = 0;
  };

  std::mutex mutex_;
  TPeerTable<TState> keys_{4096, std::chrono::hours(1)};
};

}  // namespace remote
