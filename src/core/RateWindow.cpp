#include "core/RateWindow.h"

#include <cmath>

TRateWindow::TRateWindow(int64_t spanSeconds, int64_t restartSeconds, Clock::time_point now)
    : span_(spanSeconds), restart_(restartSeconds), start_(now) {}

int64_t TRateWindow::Age(Clock::time_point now) const {
  return std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
}

void TRateWindow::Restart(Clock::time_point now, int64_t age, int64_t extra) {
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

int64_t TRateWindow::Projected(int64_t bytes, Clock::time_point now) const {
  int64_t age = Age(now);
  int64_t total;
  if (age <= span_) {
    total = bytes + bytes_;
  } else {
    total = std::llround(static_cast<double>(bytes_) / static_cast<double>(age) *
                         static_cast<double>(restart_));
    age = restart_;
  }
  return age == 0 ? total : total / age;
}

void TSpeedMeter::Add(int64_t bytes) {
  const int64_t age = window_.Add(bytes);
  const Clock::time_point now = Clock::now();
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
