#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace platform {

class MainLoop;

// SIGINT and SIGTERM turned into a call posted to the main loop, for as long as the object
// lives: its end wakes the waiting thread and joins it, so the thread never posts to a loop
// that is gone. Block() must have run before any thread started.
class QuitSignals {
 public:
  QuitSignals(MainLoop& loop, std::function<void()> onQuit);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Blocks both signals in the calling thread and every thread it starts later, so only the
  // waiting thread receives them; also ignores SIGPIPE (a closed socket is an error, not death).
  static void Block();
  // Whether a signal asked the program to end: a loop that may run long on the main thread
  // (a listing of a hundred thousand entries) stops early, so the posted quit runs soon.
  static bool Requested();

 private:
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace platform
