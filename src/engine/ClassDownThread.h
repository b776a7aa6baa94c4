#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/SObject.h"

class TCatSucker;

// The base of the transfer threads (HTTP parts, the HTTP probe, FTP, news). The thread runs
// on its own, hands every received chunk to the main thread, where the file is written, and
// frees itself when it ends; the main thread refers to it only while it is listed by its
// download. Every call into the main thread blocks the network thread until it has run.
class TDownThread : public TSObject {
 public:
  using EndNotice = std::function<void(TDownThread&)>;

  explicit TDownThread(int id);
  ~TDownThread() override;

  const int Id;
  // Main thread only: run when the thread has ended, unless cleared first (a detached thread).
  EndNotice OnDone;
  std::atomic<bool> Aborted{false};

  // Starts the thread; from then on it owns itself.
  void Launch(int priority);
  // Main thread: stop at once. Subclasses also cut their connection.
  virtual void Abort();

  // Threads still running anywhere in the process: shutdown waits for them.
  static int LiveCount();

 protected:
  virtual void Execute() = 0;
  // Main thread: hand the buffered bytes to the download. Empty in the base.
  virtual void CommitChunk(std::string_view chunk);
  // The scheduler whose cap applies to this thread (it lives as long as the controller).
  virtual TCatSucker* Scheduler() = 0;
  // HTTP commits every read at once; FTP and news batch at least this many bytes.
  virtual size_t CommitThreshold() const { return 0; }

  // Network side of the receive path: buffer, throttle, commit.
  void WriteData(const char* data, size_t count);
  // Commits what is left in the buffer, without throttling.
  void Flush();

  void ShowStatus(const std::string& text);
  void LogError(const std::string& text);
  void LogDetail(const std::string& text);
  // Runs fn on the main thread and waits; throws when the main loop is gone.
  void OnMain(const std::function<void()>& fn);
  // Sleeps, waking early when aborted; false when aborted.
  bool Pause(int64_t milliseconds);

 private:
  void Run(int priority);
  void Throttle(int64_t bytes);
  void Commit();

  std::string buffer_;
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
};

// The lock that passes the end notices of all transfer threads one at a time.
std::mutex& NotifyLock();
