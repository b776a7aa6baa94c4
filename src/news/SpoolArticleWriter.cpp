/*
 * Writes one article body to its spool file and keeps a process-wide set of the paths open in any
 * writer, guarded by a mutex. A second writer opening the same path gets EBUSY. Open claims the
 * path before creating the file and gives it back if the open fails; Close gives it back after
 * closing.
 */
#include "news/SpoolArticleWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace {

std::mutex gLock;
std::set<std::string> gOpen;  // the paths being written

[[noreturn]] void Fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), path);
}

}  // namespace

TSpoolArticleWriter::~TSpoolArticleWriter() {
  Close();
}

void TSpoolArticleWriter::Open(const std::string& path) {
  // Closing first releases this writer's own path, so it may reopen the same one.
  Close();
  {
    std::lock_guard<std::mutex> guard(gLock);
    if (!gOpen.insert(path).second) Fail(EBUSY, path + " (another download writes it)");
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    const int error = errno;
    std::lock_guard<std::mutex> guard(gLock);
    gOpen.erase(path);
    Fail(error, path);
  }
  path_ = path;
  length_ = 0;
}

void TSpoolArticleWriter::Append(std::string_view data) {
  if (fd_ < 0) Fail(EBADF, path_);
  while (!data.empty()) {
    const ssize_t put = ::write(fd_, data.data(), data.size());
    if (put < 0 && errno == EINTR) continue;
    // A write that puts 0 bytes is reported as ENOSPC.
    if (put <= 0) Fail(put < 0 ? errno : ENOSPC, path_);
    data.remove_prefix(static_cast<size_t>(put));
    length_ += put;
  }
}

void TSpoolArticleWriter::Restart() {
  if (fd_ < 0) Fail(EBADF, path_);
  if (length_ == 0) return;
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Fail(errno, path_);
  length_ = 0;
}

bool TSpoolArticleWriter::Close() {
  if (fd_ < 0) return true;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  std::lock_guard<std::mutex> guard(gLock);
  gOpen.erase(path_);
  return closed;
}
