#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/SObject.h"
#include "engine/DownloadPart.h"
#include "engine/FailureVerdict.h"

class TCatSucker;
class TSDownload;
class TSOutputFile;

// The base of the transfer threads (HTTP parts, the HTTP probe, FTP, news). The thread runs
// on its own, writes the bytes it receives into its part of the record's file itself and
// hands the main thread only its progress, a few times a second; its end notice frees it.
// The main thread refers to it only while it is listed by its download, and keeps every
// decision: the record, its parts and the file's lifetime. A call whose answer the thread needs
// blocks it until it has run (OnMain); progress, hints and log lines are only queued (Tell),
// ahead of the end notice, so they still run while the thread is there.
//
// The write gate: a thread writes only while it holds its record (Detach shuts it, waiting
// for a write in flight) and only into an open file (TSOutputFile waits for the writes before
// closing or resizing). A part's progress counts only bytes already written, so saved parts
// never claim bytes that are not in the file.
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

  // Main thread: prepares and starts the thread; from then on it owns itself.
  void Launch(int priority);
  // Main thread: stop at once, the connection cut.
  void Abort();
  // Main thread: forget the record; nothing the thread still sends is applied and it never
  // writes again (a write in flight is waited for). What it wrote and had not yet reported
  // still counts for its part.
  void Detach();
  TSPart* Part() const { return part_; }

  // Read by the record when the thread has ended (main thread).
  bool Failed = false;
  std::string LastError;

  // Threads still running anywhere in the process: shutdown waits for them.
  static int LiveCount();

 protected:
  // Main thread, as the thread is launched: reads what it needs of the record and the options.
  virtual void Prepare() {}
  virtual void Execute() = 0;
  // Closes the connection under connectionMutex_, so a blocked read returns at once.
  virtual void CutConnection() = 0;
  // The scheduler whose cap applies to this thread, the record's (it lives as long as the
  // controller); null once the controller is gone.
  TCatSucker* Scheduler() const;
  // The record as its protocol's class, while the thread still has one (main thread).
  template <class TRecord>
  TRecord* RecordAs() const {
    return static_cast<TRecord*>(record_);
  }
  // Main thread: a thread without a part (a news article, appended to its spool file) writes
  // nothing itself; its bytes come here, in order. The others never call it.
  virtual void CommitChunk(std::string_view) {}
  // HTTP writes every read at once; FTP and news gather at least this many bytes first.
  virtual size_t CommitThreshold() const { return 0; }

  // The receive path, on the thread: gather, throttle under a cap, write at position_, and now
  // and then report the progress (without a part: hand the bytes to CommitChunk). Bytes past end_
  // are not written: false when some were dropped so, or when the thread may no longer write
  // (aborted, let go, a write failed; a failed write has failed the download with the file's reason
  // already).
  bool WriteData(const char* data, size_t count);
  // Writes what is gathered, without throttling, and reports all progress.
  void Flush();
  // The next bytes go to `position` again (a stream that restarts): progress given back.
  void StartOver(int64_t position);

  // Holds the caller while the scheduler's bandwidth cap wants it; any thread of the transfer.
  void Throttle(int64_t bytes);
  void ShowStatus(const std::string& text);
  void LogError(const std::string& text);
  // Nothing crosses when detailed logging was off as the thread was made.
  void LogDetail(const std::string& text);
  // Runs fn on the main thread and waits; throws when the main loop is gone.
  void OnMain(const std::function<void()>& fn);
  // Queues fn for the main thread without waiting; throws when the main loop is gone.
  void Tell(std::function<void()> fn);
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
  // Runs attempts until one completes, fails for good (TFailureVerdict), the retries run out or
  // the thread is aborted, with the status texts for `shownName` and the pause of errorWait_
  // seconds (or the server's) between them; each retry is logged with its reason and told to
  // the record. Sets Failed.
  void RunAttempts(const std::string& shownName);
  // An attempt failed with `failure`: its reason becomes LastError, and the retry rule judges
  // whether another attempt may mend it.
  void NoteFailure(const std::exception& failure);

  // "Class: message", for the log.
  static std::string ErrorText(const std::exception& e);

  TSDownload* record_;
  TSPart* part_;
  // Attempts left after the current one; -1 once aborted.
  std::atomic<int> retriesLeft_{0};
  int errorWait_ = 0;
  int64_t position_ = 0;  // where the next byte goes in the file (the thread's)
  int64_t end_ = 0;       // where the part ends, exclusive; 0: open (the size is unknown)
  // Guards the protocol's connection object while Abort may cut it.
  std::mutex connectionMutex_;

 private:
  void Run(int priority);
  using Clock = std::chrono::steady_clock;

  // Writes at position_ and moves it on; false when nothing may be written.
  bool Store(std::string_view data);
  void ReportProgress();
  // The seconds before the next attempt, as the last failure asks.
  int WaitAfterFailure() const;
  // Main thread, through Tell: the record learns of the retry to come (retry > 0) or begun.
  void TellRetry(int retry, int limit, int waitSeconds);
  // Main thread: the bytes written since the last report move the part and the record on.
  void TakeProgress();

  // Progress crosses to the main thread at most this often, not per read.
  static constexpr auto kReportEvery = std::chrono::milliseconds(200);

  std::exception_ptr prepareError_;
  TFailureVerdict verdict_;
  TCatSucker* const scheduler_;
  // The record's file; with writable_ and unreported_ guarded by writeMutex_, which a write
  // holds while in flight.
  TSOutputFile* const output_;
  const bool detailLog_;
  std::mutex writeMutex_;
  bool writable_ = true;
  int64_t unreported_ = 0;  // written, not yet counted for the part
  Clock::time_point lastReport_;
  std::string buffer_;
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
};
