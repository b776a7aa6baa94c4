/*
 * Admit lets the first line for a key through. It then counts the lines that arrive within
 * kLogInterval of the last line written, and hands back that count, reset to zero, when the next
 * line is written.
 */
#include "remote/PeerLogLimit.h"

#include "remote/RemoteLimits.h"

namespace remote {

std::optional<uint64_t> TPeerLogLimit::Admit(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  TState& state = keys_.Touch(key, now);
  if (state.logged && now - state.last < kLogInterval) {
    ++state.skipped;
    return std::nullopt;
  }
  const uint64_t skipped = state.skipped;
  state = TState{true, now, 0};
  return skipped;
}

}  // namespace remote
