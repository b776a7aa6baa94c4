#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "remote/PeerTable.h"

namespace remote {

// Slows password guessing down per client address: after a failed login, every further login
// from that address is checked only at its own turn, the turns spaced by a pause that doubles
// with each failure (kFailedLoginPause up to kMaxFailedLoginPause). Other addresses are never
// delayed. A success forgets the address's failures.
class TLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // When the login may be checked (now for an address without failures); nothing when that
  // turn lies further than kMaxLoginWait ahead, and the login is to be refused unchecked.
  std::optional<Clock::time_point> Turn(const std::string& peer, Clock::time_point now);
  void Failed(const std::string& peer, Clock::time_point now);
  void Succeeded(const std::string& peer);

  // The pause after `failures` failed logins in a row.
  static Clock::duration Pause(int failures);

 private:
  struct TState {
    int failures = 0;
    Clock::time_point next;  // the next free turn
  };

  std::mutex mutex_;
  TPeerTable<TState> peers_{4096, std::chrono::minutes(15)};
};

}  // namespace remote
