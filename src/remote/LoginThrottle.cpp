/*
 * Spaces out login checks per client address after failures. Turn hands out the time a login may
 * be checked and reserves the slot after it. Failed raises the count and pushes the next slot out.
 * Succeeded drops the address. Each call holds mutex_, and entries live in a TPeerTable, so idle
 * addresses are forgotten.
 */
#include "remote/LoginThrottle.h"

#include <algorithm>

#include "remote/RemoteLimits.h"

namespace remote {

TLoginThrottle::Clock::duration TLoginThrottle::Pause(int failures) {
  if (failures <= 0) return Clock::duration::zero();
  Clock::duration pause = kFailedLoginPause;
  // Doubles once per failure after the first and stops at the cap, so the duration cannot
  // overflow: failures 1, 2, 3 give 1 s, 2 s, 4 s, and from 6 on the result is the 30 s cap.
  for (int i = 1; i < failures && pause < kMaxFailedLoginPause; ++i) pause *= 2;
  return std::min<Clock::duration>(pause, kMaxFailedLoginPause);
}

std::optional<TLoginThrottle::Clock::time_point> TLoginThrottle::Turn(const std::string& peer,
                                                                      Clock::time_point now) {
  std::lock_guard lock(mutex_);
  TState& state = peers_.Touch(peer, now);
  if (state.failures == 0) return now;
  const Clock::time_point turn = std::max(now, state.next);
  // A turn further than kMaxLoginWait ahead is refused without being reserved, so refused attempts
  // do not push later turns out.
  if (turn - now > kMaxLoginWait) return std::nullopt;
  // Logins sent side by side take turns one after the other.
  state.next = turn + Pause(state.failures);
  return turn;
}

void TLoginThrottle::Failed(const std::string& peer, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  TState& state = peers_.Touch(peer, now);
  ++state.failures;
  state.next = std::max(state.next, now + Pause(state.failures));
}

void TLoginThrottle::Succeeded(const std::string& peer) {
  std::lock_guard lock(mutex_);
  peers_.Erase(peer);
}

}  // namespace remote
