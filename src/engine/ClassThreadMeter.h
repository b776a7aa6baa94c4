#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class MainLoop;
}

// The status bar's speed graph: 80 x 20 pixels, one bar per second.
struct TSSpeedGraph {
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 20;
  // Row-major, row 0 at the top; true where the bar is drawn.
  std::array<bool, kWidth * kHeight> Pixels{};
  bool At(int x, int y) const { return Pixels[static_cast<size_t>(y * kWidth + x)]; }
};

// Samples the global speed once a second on its own thread and draws the graph; the reading
// and the publishing happen on the main thread.
class TSThreadMeter {
 public:
  static constexpr int kHistory = 110;

  // `sample` reads the current speed, `publish` receives each new picture: both run on the
  // main thread through `loop`.
  TSThreadMeter(platform::MainLoop& loop, std::function<int64_t()> sample,
                std::function<void(const TSSpeedGraph&)> publish,
                std::function<void(const std::string&)> logError);
  ~TSThreadMeter();
  TSThreadMeter(const TSThreadMeter&) = delete;
  TSThreadMeter& operator=(const TSThreadMeter&) = delete;

  void Start();
  // Asks the thread to end and waits for it, running the main loop meanwhile so a pending
  // call into it can finish.
  void Terminate();

  // Appends the newest sample to the history and draws it.
  void Draw(int64_t newest);
  const TSSpeedGraph& Graph() const { return graph_; }
  const std::array<int64_t, kHistory>& History() const { return history_; }
  int64_t Scale() const { return scale_; }

 private:
  void Run();
  bool SleepFor(std::chrono::milliseconds duration);  // false when asked to end
  void DrawColumn(int x, int64_t sample);

  platform::MainLoop& loop_;
  std::function<int64_t()> sample_;
  std::function<void(const TSSpeedGraph&)> publish_;
  std::function<void(const std::string&)> logError_;
  std::array<int64_t, kHistory> history_{};
  TSSpeedGraph graph_;
  int64_t scale_ = 0;
  int64_t drawnScale_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Written under mutex_ for the wait, read without it by the loop.
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
};
