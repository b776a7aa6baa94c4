#include "platform/MoveNoReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

bool WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, static_cast<size_t>(size));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

bool CopyContents(int in, int out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(out, buffer.data(), got)) return false;
  }
}

// O_EXCL makes the creation itself the no-replace test; whatever we created is ours to undo.
bool CopyThenRemove(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  bool ok = CopyContents(in, out) && futimens(out, times) == 0;
  ok = close(out) == 0 && ok;
  close(in);
  if (ok && unlink(from.c_str()) == 0) return true;
  unlink(to.c_str());
  return false;
}

}  // namespace

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // A file system without no-replace renames: a hard link refuses an existing name too.
    if (link(from.c_str(), to.c_str()) == 0) {
      if (unlink(from.c_str()) == 0) return true;
      unlink(to.c_str());
      return false;
    }
    if (errno == EEXIST) return false;
  }
  if (errno == EXDEV || errno == EPERM || errno == ENOTSUP || errno == EINVAL || errno == ENOSYS) {
    return CopyThenRemove(from, to);
  }
  return false;
}

}  // namespace platform
