#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/SObject.h"
#include "engine/DownloadPart.h"

class TCatSucker;
class TSDownload;

// The base of the transfer threads (HTTP parts, the HTTP probe, FTP, news). The thread runs
// on its own, hands every received chunk to the main thread, where the file is written, and
// frees itself when it ends; the main thread refers to it only while it is listed by its
// download. Every call into the main thread blocks the network thread until it has run.
class TDownThread : public TSObject {
 public:
  using EndNotice = std::function<void(TDownThread&)>;

  // `part` may be null (a probe or a listing needs none). The record and part links are
  // main-thread state, cut when the record lets the thread go.
  TDownThread(int id, TSDownload* record, TSPart* part);
  ~TDownThread() override;

  const int Id;
  // Main thread only: run when the thread has ended, unless cleared first (a detached thread).
  EndNotice OnDone;
  std::atomic<bool> Aborted{false};

  // Starts the thread; from then on it owns itself.
  void Launch(int priority);
  // Main thread: stop at once, the connection cut.
  void Abort();
  // Main thread: forget the record; nothing the thread still sends is applied.
  void Detach();
  TSPart* Part() const { return part_; }

  // Read by the record when the thread has ended (main thread).
  bool Failed = false;
  std::string LastError;

  // Threads still running anywhere in the process: shutdown waits for them.
  static int LiveCount();

 protected:
  virtual void Execute() = 0;
  // Closes the connection under connectionMutex_, so a blocked read returns at once.
  virtual void CutConnection() = 0;
  // Main thread: writes the buffered bytes into the part at position_ and moves on.
  virtual void CommitChunk(std::string_view chunk);
  // The scheduler whose cap applies to this thread, the record's (it lives as long as the
  // controller); null once the controller is gone.
  TCatSucker* Scheduler() const;
  // The record as its protocol's class, while the thread still has one (main thread).
  template <class TRecord>
  TRecord* RecordAs() const {
    return static_cast<TRecord*>(record_);
  }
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

  // How one attempt of a transfer ended.
  enum class TAttemptEnd {
    Complete,
    Retry,
    // Neither done nor failed: what follows is the record's decision (a redirect, say).
    RecordDecides,
  };
  // One try of the transfer, on the thread.
  virtual TAttemptEnd Attempt() = 0;
  // Runs attempts until one completes, the retries run out or the thread is aborted, with the
  // status texts for `shownName` and the pause of errorWait_ seconds between them; sets Failed.
  void RunAttempts(const std::string& shownName);

  // "Class: message", for the log.
  static std::string ErrorText(const std::exception& e);

  TSDownload* record_;
  TSPart* part_;
  // Attempts left after the current one; -1 once aborted.
  std::atomic<int> retriesLeft_{0};
  int errorWait_ = 0;
  int64_t position_ = 0;  // where the next byte goes in the file
  // Guards the protocol's connection object while Abort may cut it.
  std::mutex connectionMutex_;

 private:
  void Run(int priority);
  void Throttle(int64_t bytes);
  void Commit();

  TCatSucker* const scheduler_;
  std::string buffer_;
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
};

// The lock that passes the end notices of all transfer threads one at a time.
std::mutex& NotifyLock();
