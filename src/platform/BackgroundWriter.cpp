/*
 * Queues the newest content of each path and writes it on one thread of its own. The thread
 * flushes the entry's syncFirst descriptors, runs its callbacks, then writes the file under
 * fileMutex_. Each content gets a version from versions_, and written_ records the version a path
 * holds, so neither the thread nor WriteNow puts older content over newer. Failures wait in
 * failure_ until Flush throws them.
 */
#include "platform/BackgroundWriter.h"

#include <unistd.h>

#include <cerrno>

#include <system_error>

#include "platform/AtomicFile.h"

namespace platform {

// thread_ is declared last, so every other member is constructed before Run starts using them.
BackgroundWriter::BackgroundWriter() : thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void BackgroundWriter::Write(const std::string& path, std::string data, bool durable,
                             std::vector<int> syncFirst, std::function<void()> onFlushed) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Write to a path that is still pending replaces its data. It keeps the earlier
    // callbacks and descriptors, and stays durable if either write asked for it.
    Pending& pending = pending_[path];
    pending.data = std::move(data);
    pending.durable = pending.durable || durable;
    pending.syncFirst.insert(pending.syncFirst.end(), syncFirst.begin(), syncFirst.end());
    if (onFlushed) pending.onFlushed.push_back(std::move(onFlushed));
    pending.version = ++versions_;
  }
  wake_.notify_all();
}

void BackgroundWriter::WriteNow(const std::string& path, const std::string& data, bool durable) {
  std::lock_guard<std::mutex> file(fileMutex_);
  uint64_t version = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The version is taken before the write, so it outranks every content queued earlier.
    // fileMutex_ keeps the thread from writing between this version and written_ being set.
    version = ++versions_;
  }
  WriteFileAtomic(path, data, durable, kPrivateFileMode);
  std::lock_guard<std::mutex> lock(mutex_);
  written_[path] = version;
}

void BackgroundWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return pending_.empty() && !writing_; });
  if (!failure_.empty()) {
    const std::string what = std::move(failure_);
    failure_.clear();
    throw std::system_error(failureCode_, std::generic_category(), what);
  }
}

void BackgroundWriter::SyncAll(const std::vector<int>& fds) {
  int error = 0;
  for (const int fd : fds) {
    // EINVAL: a file that cannot be synced (a pipe, a special file) has nothing to lose.
    if (::fdatasync(fd) != 0 && errno != EINVAL && error == 0) error = errno;
    ::close(fd);
  }
  // The content would claim bytes that may never reach the disk: the older file stays.
  if (error != 0)
    throw std::system_error(error, std::generic_category(), "flushing downloaded data");
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The thread returns only once stopping_ is set and pending_ is empty, so the destructor's
    // join waits for every queued write.
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopping, nothing left
    // pending_ is ordered by path, so the first path in key order is written next, not the oldest
    // request.
    auto next = pending_.begin();
    const std::string path = next->first;
    const Pending pending = std::move(next->second);
    pending_.erase(next);
    writing_ = true;
    lock.unlock();
    try {
      SyncAll(pending.syncFirst);
      for (const auto& flushed : pending.onFlushed) flushed();
      std::lock_guard<std::mutex> file(fileMutex_);
      bool newer = false;
      {
        std::lock_guard<std::mutex> check(mutex_);
        // True when WriteNow stored a later version meanwhile; this content is then dropped.
        newer = written_[path] > pending.version;
      }
      if (!newer) {
        WriteFileAtomic(path, pending.data, pending.durable, kPrivateFileMode);
        std::lock_guard<std::mutex> done(mutex_);
        written_[path] = pending.version;
      }
    } catch (const std::system_error& e) {
      lock.lock();
      if (failure_.empty()) {
        failure_ = e.what();
        failureCode_ = e.code().value();
      }
      lock.unlock();
    }
    lock.lock();
    writing_ = false;
    idle_.notify_all();
  }
}

}  // namespace platform
