#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Writes files atomically (WriteFileAtomic) on a thread of its own, so the flush to disk
// never holds up the caller: a download's stream of data makes every flush wait for the disk.
// Only the newest content of each file is written; Flush() waits until all is on disk. The
// files are private to the user (kPrivateFileMode).
class BackgroundWriter {
 public:
  BackgroundWriter();
  ~BackgroundWriter();  // writes what is pending, then stops
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // `durable` as for WriteFileAtomic; a file stays durable when any pending write asked so.
  // `syncFirst`: descriptors (the writer's own, closed when done) of files whose data must be
  // on disk before this content is: a file that records how far others got never runs ahead
  // of them. When one of them cannot be flushed, this content is not written (a failure).
  // `onFlushed` runs on the writer's thread once they all are, even when newer content came
  // first.
  void Write(const std::string& path, std::string data, bool durable = true,
             std::vector<int> syncFirst = {}, std::function<void()> onFlushed = {});
  // Writes on the caller's thread at once, waiting for no flush of the writer's: for content
  // that claims nothing of other files' data. Content handed to Write before is older: what
  // of it is still pending or being flushed is not written after this. Throws
  // std::system_error.
  void WriteNow(const std::string& path, const std::string& data, bool durable);
  // Waits until every write asked for so far is done; rethrows the first failure since the
  // last Flush as std::system_error.
  void Flush();

 private:
  void Run();
  // fdatasync and close every descriptor; throws the first failure once all are closed.
  static void SyncAll(const std::vector<int>& fds);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  struct Pending {
    std::string data;
    bool durable = false;
    std::vector<int> syncFirst;
    std::vector<std::function<void()>> onFlushed;
    uint64_t version = 0;
  };
  std::map<std::string, Pending> pending_;
  // Every content gets the next version; a file keeps the version it holds, so older content
  // never replaces newer. fileMutex_ orders the writes of the thread and of WriteNow.
  uint64_t versions_ = 0;
  std::map<std::string, uint64_t> written_;
  std::mutex fileMutex_;
  bool writing_ = false;
  bool stopping_ = false;
  std::string failure_;
  int failureCode_ = 0;
  std::thread thread_;
};

}  // namespace platform
