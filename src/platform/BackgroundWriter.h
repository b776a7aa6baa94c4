#pragma once

#include <condition_variable>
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
  void Write(const std::string& path, std::string data, bool durable = true,
             std::vector<int> syncFirst = {});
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
  };
  std::map<std::string, Pending> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  std::string failure_;
  int failureCode_ = 0;
  std::thread thread_;
};

}  // namespace platform
