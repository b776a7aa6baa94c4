#pragma once

#include <string>
#include <utility>

class TMorvexLink;

// Starts Morvex for a hand-over when it is not running and the user asked for that by leaving
// "relaunch.dat" in its home.
class TColdStart {
 public:
  TColdStart(std::string home, std::string morvex)
      : home_(std::move(home)), morvex_(std::move(morvex)) {}

  // Returns once Morvex answers, or when it cannot or may not be started, or when it took too
  // long (30 s for the socket, then 30 s for the loaded lock): the hand-over is tried anyway.
  void EnsureRunning(const TMorvexLink& link) const;

 private:
  // Morvex in its own session with its standard files on /dev/null, never waited for.
  bool Launch() const;
  // Whether the running Morvex holds its loaded lock. The lock is only tried, and released at
  // once: holding it would keep a later Morvex waiting for it at its start.
  bool Loaded() const;

  std::string home_;
  std::string morvex_;
};
