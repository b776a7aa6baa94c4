#pragma once

#include <chrono>
#include <cstdint>
#include <utility>

// Bytes counted over a sliding stretch of time, for speeds and caps. Once the window is older
// than its span it restarts `restart` seconds in the past holding its average over that time,
// so a rate follows changes within seconds yet does not jump on every chunk.
class TRateWindow {
 public:
  using Clock = std::chrono::steady_clock;

  TRateWindow(int64_t spanSeconds, int64_t restartSeconds, Clock::time_point now = Clock::now());

  // Counts the bytes (also into the average on a restart); the window's age in whole seconds.
  int64_t Add(int64_t bytes, Clock::time_point now = Clock::now());
  // Counts the bytes, except on a restart, where only the past average is kept.
  void Account(int64_t bytes, Clock::time_point now = Clock::now());
  // The bytes per second the window would show with `bytes` more, counting nothing. The age
  // counts fractions of a second (at least one second): with whole seconds a cap would be
  // undershot by up to half in the window's second second.
  int64_t Projected(int64_t bytes, Clock::time_point now = Clock::now()) const;
  // How long to wait before `bytes` more keep the window at or below `rate` bytes per second;
  // 0 when they already do.
  std::chrono::milliseconds WaitFor(int64_t bytes, int64_t rate,
                                    Clock::time_point now = Clock::now()) const;
  int64_t Bytes() const { return bytes_; }
  void Clear() { bytes_ = 0; }

 private:
  int64_t Age(Clock::time_point now) const;
  // The bytes the window would hold with `bytes` more, and over how many seconds.
  std::pair<double, double> Load(int64_t bytes, Clock::time_point now) const;
  void Restart(Clock::time_point now, int64_t age, int64_t extra);

  const int64_t span_;
  const int64_t restart_;
  Clock::time_point start_;
  int64_t bytes_ = 0;
};

// A speed in bytes per second taken from a rate window, recomputed at most once a second.
class TSpeedMeter {
 public:
  using Clock = TRateWindow::Clock;

  // The window of a transfer's speed: the rows' speeds and the total in the status bar share
  // it, so that the total reads as the sum of the rows.
  static constexpr int64_t kTransferSpan = 20;
  static constexpr int64_t kTransferRestart = 10;

  TSpeedMeter(int64_t spanSeconds, int64_t restartSeconds) : window_(spanSeconds, restartSeconds) {}

  void Add(int64_t bytes);
  int64_t Speed() const { return speed_; }
  // When the speed was last recomputed.
  Clock::time_point Computed() const { return computed_; }
  // The speed reads 0 until the next computation.
  void ResetSpeed() { speed_ = 0; }
  // Forgets the speed and what the window held (a stopped transfer).
  void Stop();

 private:
  TRateWindow window_;
  int64_t speed_ = 0;
  Clock::time_point computed_{};
};
