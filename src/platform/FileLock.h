#pragma once

#include <string>

namespace platform {

// An exclusive flock(2) lock on a file, held while this object keeps the file open. The lock
// belongs to the open file, not to the process: two FileLock objects on one path exclude each
// other even within one process, and the lock ends with the process however it ends. The file
// itself is left in place when unlocking, since removing it would let a later locker lock a
// different file than one still waiting on the old.
class FileLock {
 public:
  explicit FileLock(std::string path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock without waiting, creating the file when missing. True when this object holds
  // the lock afterwards, false when someone else holds it. Throws std::system_error when the
  // file cannot be opened.
  bool tryLock();
  void unlock();
  bool locked() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace platform
