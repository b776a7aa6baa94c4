/*
 * Measures transfer rates over a sliding window. TRateWindow counts bytes since start_; once the
 * window is older than span_, it scales the count down to restart_ seconds at the same average
 * rate. Load turns that state into bytes and seconds, from which Projected derives a rate and
 * WaitFor a delay. TSpeedMeter shows a speed from the same window.
 */
#include "core/RateWindow.h"

#include <algorithm>
#include <cmath>

TRateWindow::TRateWindow(int64_t spanSeconds, int64_t restartSeconds, Clock::time_point now)
    : span_(spanSeconds), restart_(restartSeconds), start_(now) {}

int64_t TRateWindow::Age(Clock::time_point now) const {
  return std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
}

void TRateWindow::Restart(Clock::time_point now, int64_t age, int64_t extra) {
  // Worked: 1200 bytes after 12 s with restart_ 5 become 1200 / 12 × 5 = 500 bytes, and start_
  // moves back to 5 s ago.
  bytes_ = std::llround(static_cast<double>(bytes_ + extra) / static_cast<double>(age) *
                        static_cast<double>(restart_));
  start_ = now - std::chrono::seconds(restart_);
}

int64_t TRateWindow::Add(int64_t bytes, Clock::time_point now) {
  const int64_t age = Age(now);
  if (age <= span_) {
    bytes_ += bytes;
    return age;
  }
  Restart(now, age, bytes);
  return restart_;
}

void TRateWindow::Account(int64_t bytes, Clock::time_point now) {
  const int64_t age = Age(now);
  if (age <= span_) {
    bytes_ += bytes;
  } else {
    Restart(now, age, 0);
  }
}

std::pair<double, double> TRateWindow::Load(int64_t bytes, Clock::time_point now) const {
  if (Age(now) > span_) {
    const double age = std::chrono::duration<double>(now - start_).count();
    return {static_cast<double>(bytes_) / age * static_cast<double>(restart_),
            static_cast<double>(restart_)};
  }
  const double age = std::chrono::duration<double>(now - start_).count();
  return {static_cast<double>(bytes + bytes_), std::max(1.0, age)};
}

int64_t TRateWindow::Projected(int64_t bytes, Clock::time_point now) const {
  const auto [total, seconds] = Load(bytes, now);
  return static_cast<int64_t>(total / seconds);
}

std::chrono::milliseconds TRateWindow::WaitFor(int64_t bytes, int64_t rate,
                                               Clock::time_point now) const {
  const auto [total, seconds] = Load(bytes, now);
  // Worked: 3000 bytes at rate 1000 need 3 s; with 2 s gone, the wait is 1000 ms.
  const double wait = total / static_cast<double>(rate) - seconds;
  return std::chrono::milliseconds(wait > 0 ? static_cast<int64_t>(std::ceil(wait * 1000)) : 0);
}

void TSpeedMeter::Add(int64_t bytes) {
  const int64_t age = window_.Add(bytes);
  const Clock::time_point now = Clock::now();
  // Age is in whole seconds, so during the first second the speed shows 0 and the division below
  // never sees a zero.
  if (age == 0) {
    speed_ = 0;
  } else if (now - computed_ >= std::chrono::seconds(1)) {
    speed_ = std::llround(static_cast<double>(window_.Bytes()) / static_cast<double>(age));
    computed_ = now;
  }
}

void TSpeedMeter::Stop() {
  speed_ = 0;
  window_.Clear();
}
