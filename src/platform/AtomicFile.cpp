#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace platform {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view data, bool durable, mode_t mode) {
  AtomicFileWriter writer(path, mode);
  writer.Write(data);
  writer.Commit(durable);
}

AtomicFileWriter::AtomicFileWriter(std::string path, mode_t mode)
    : path_(std::move(path)), temp_(path_ + ".XXXXXX") {
  // Close-on-exec: a program another thread starts meanwhile must not inherit the open file
  // (an executable being written cannot be run while any process holds it open).
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) Fail("cannot create a temporary file for", path_);
  if (fchmod(fd_, mode) != 0) Abandon("cannot set the permissions of");
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(temp_.c_str());
}

void AtomicFileWriter::Abandon(const char* what) {
  int saved = errno;
  close(fd_);
  fd_ = -1;
  unlink(temp_.c_str());
  errno = saved;
  Fail(what, path_);
}

void AtomicFileWriter::Write(std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Abandon("cannot write");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void AtomicFileWriter::Commit(bool durable) {
  if (durable && fsync(fd_) != 0) Abandon("cannot flush");
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    unlink(temp_.c_str());
    Fail("cannot close", path_);
  }
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    int saved = errno;
    unlink(temp_.c_str());
    errno = saved;
    Fail("cannot replace", path_);
  }
  if (!durable) return;
  // The rename itself must reach the disk too, or a power cut may bring back the old name.
  int dir = open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace platform
