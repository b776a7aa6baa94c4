#include "engine/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/DateTime.h"
#include "platform/NoFollowPath.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}

timespec ToTimespec(double date) {
  const time_t seconds = ToTimeT(date);
  return {seconds, 0};
}

}  // namespace

TSOutputFile::~TSOutputFile() {
  Close();
  if (unflushed_ >= 0) ::close(unflushed_);
}

void TSOutputFile::Open(const std::string& base, const std::string& path, TOpenMode mode) {
  Close();
  std::lock_guard<std::mutex> lock(gate_);
  // Non-blocking: a FIFO put in the file's place must not hold the open forever. It has no
  // effect on a regular file, the only kind written.
  int flags = O_WRONLY | O_NONBLOCK;
  if (mode == TOpenMode::Create) flags |= O_CREAT | O_EXCL;
  if (mode == TOpenMode::Replace) flags |= O_TRUNC;
  const int fd = platform::OpenBelow(base, path, flags, 0644);
  if (fd < 0)
    Fail(errno == ELOOP ? "refusing to write through a symbolic link:" : "cannot open", path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EEXIST;
    Fail("not a regular file:", path);
  }
  fd_ = fd;
  path_ = path;
  ++openings_;
}

void TSOutputFile::Close() {
  std::lock_guard<std::mutex> lock(gate_);
  if (fd_ < 0) return;
  // A flush of any descriptor of the file covers the data written through this one.
  if (unflushed_ >= 0) ::close(unflushed_);
  unflushed_ = fd_;
  flushed_.reset();
  fd_ = -1;
}

bool TSOutputFile::Unflushed() {
  if (unflushed_ < 0) return false;
  if (!flushed_ || !*flushed_) return true;
  ::close(unflushed_);
  unflushed_ = -1;
  flushed_.reset();
  return false;
}

int TSOutputFile::DuplicateUnflushed(std::shared_ptr<std::atomic<bool>> done) {
  if (unflushed_ < 0) return -1;
  flushed_ = std::move(done);
  return ::fcntl(unflushed_, F_DUPFD_CLOEXEC, 0);
}

bool TSOutputFile::WriteAt(int64_t offset, std::string_view data) {
  std::lock_guard<std::mutex> lock(gate_);
  if (fd_ < 0) return false;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::pwrite(fd_, p, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write to", path_);
    }
    p += n;
    left -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

int TSOutputFile::Duplicate() const {
  return fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
}

int64_t TSOutputFile::Length() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

void TSOutputFile::Preallocate(int64_t size) {
  if (size <= Length()) return;
  // Some file systems (tmpfs of old kernels, network mounts) do not allocate: fall back to
  // extending the file, which still fixes its size. No space, a size limit or an I/O error
  // are the answer already.
  const int error = ::posix_fallocate(fd_, 0, size);
  if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
    SetLength(size);
  } else if (error != 0) {
    errno = error;
    Fail("cannot reserve space for", path_);
  }
}

void TSOutputFile::Resize(int64_t size) {
  std::lock_guard<std::mutex> lock(gate_);
  ++openings_;
  SetLength(size);
}

void TSOutputFile::SetLength(int64_t size) {
  if (::ftruncate(fd_, size) != 0) Fail("cannot resize", path_);
}

bool TSOutputFile::SetTime(double date) {
  if (fd_ < 0) return false;
  const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(date)};
  return ::futimens(fd_, times) == 0;
}

bool SetFileTime(const std::string& path, double date) {
  if (path.empty()) return false;
  const timespec times[2] = {{0, UTIME_OMIT}, ToTimespec(date)};
  // A link put in the file's place keeps its target's date.
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
