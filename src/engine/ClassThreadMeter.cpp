/*
 * Runs the speed graph on a thread of its own: each second the speed is read through the main
 * loop, drawn here, and the picture handed back through the main loop to publish. Drawing scrolls
 * one column a second and redraws the whole picture only when the scale moves far enough.
 */
#include "engine/ClassThreadMeter.h"

#include <algorithm>
#include <cmath>

#include "core/SObject.h"
#include "platform/DemangledName.h"
#include "platform/MainLoop.h"

TSThreadMeter::TSThreadMeter(platform::MainLoop& loop, std::function<int64_t()> sample,
                             std::function<void(const TSSpeedGraph&)> publish,
                             std::function<void(const std::string&)> logError)
    : loop_(loop),
      sample_(std::move(sample)),
      publish_(std::move(publish)),
      logError_(std::move(logError)) {}

TSThreadMeter::~TSThreadMeter() {
  Terminate();
}

void TSThreadMeter::Start() {
  thread_ = std::thread([this] { Run(); });
}

void TSThreadMeter::Terminate() {
  {
    // Set under the mutex so that a SleepFor between its check and its wait cannot miss the
    // notify.
    std::lock_guard<std::mutex> lock(mutex_);
    terminated_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return;
  if (loop_.isMainThread()) {
    // The pump ends when Run sets finished_ or after ten seconds; join follows either way.
    loop_.pumpUntil([this] { return finished_.load(); }, std::chrono::seconds(10));
  }
  thread_.join();
}

bool TSThreadMeter::SleepFor(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, duration, [this] { return terminated_.load(); });
}

void TSThreadMeter::Run() {
  int errors = 0;
  while (!terminated_) {
    try {
      int64_t newest = 0;
      loop_.invoke([&] { newest = sample_(); });
      Draw(newest);
      loop_.invoke([&] { publish_(graph_); });
      if (!SleepFor(std::chrono::milliseconds(1000))) break;
    } catch (const std::exception& e) {
      if (terminated_) break;
      try {
        loop_.invoke(
            [&] { logError_("TMETER " + platform::DemangledName(typeid(e)) + ": " + e.what()); });
      } catch (...) {
      }
      // After 1000 failures the thread stops; each failure clears the picture and waits five
      // seconds.
      if (++errors >= 1000) break;
      graph_ = TSSpeedGraph{};
      drawnScale_ = 0;
      if (!SleepFor(std::chrono::milliseconds(5000))) break;
    }
  }
  finished_ = true;
}

void TSThreadMeter::DrawColumn(int x, int64_t sample) {
  // A sample of 550 at scale 1100 lights 10 rows, 10 to 19; taller samples are capped at full
  // height, and a zero scale leaves the column empty.
  const int height = scale_ == 0
                         ? 0
                         : static_cast<int>(std::min<int64_t>(
                               TSSpeedGraph::kHeight, TSSpeedGraph::kHeight * sample / scale_));
  for (int y = 0; y < TSSpeedGraph::kHeight; ++y) {
    graph_.Pixels[static_cast<size_t>(y * TSSpeedGraph::kWidth + x)] =
        y >= TSSpeedGraph::kHeight - height;
  }
}

void TSThreadMeter::Draw(int64_t newest) {
  std::rotate(history_.begin(), history_.begin() + 1, history_.end());
  history_.back() = newest;
  const int64_t largest = *std::max_element(history_.begin(), history_.end());
  scale_ = std::llround(static_cast<double>(largest) * 1.1);
  // Scale is 1.1 times the largest of all 110 samples. The picture is redrawn whole when the scale
  // grew or fell below half the drawn one (drawn 3000, new 1100); otherwise older columns keep the
  // scale they were drawn at.
  if (scale_ > drawnScale_ || scale_ < drawnScale_ / 2) {
    drawnScale_ = scale_;
    // The newest 80 of the 110 samples fill the picture.
    for (int x = TSSpeedGraph::kWidth - 1; x >= 0; --x) DrawColumn(x, history_[29 + x + 1]);
    return;
  }
  for (int y = 0; y < TSSpeedGraph::kHeight; ++y) {
    auto row = graph_.Pixels.begin() + y * TSSpeedGraph::kWidth;
    std::rotate(row, row + 1, row + TSSpeedGraph::kWidth);
  }
  DrawColumn(TSSpeedGraph::kWidth - 1, newest);
}
