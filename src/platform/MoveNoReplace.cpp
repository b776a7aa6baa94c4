/*
 * Moves or copies files without overwriting an existing target. RenameNoReplace tries an atomic
 * no-replace rename, then a link-and-unlink fallback, and reports OtherDevice when the target is
 * on another file system. The caller then copies with CopyToUnnamedFile and names the copy with
 * NameUnnamedFile, whose linkat fails rather than replace an existing name.
 */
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
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (put <= 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

bool CopyContents(int in, int out, const std::atomic<bool>& stop) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    // The flag is checked before each 64 KiB read, so a stop ends the copy within one block.
    if (stop) return false;
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(out, buffer.data(), got)) return false;
  }
}

}  // namespace

RenameResult RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameResult::Moved;
  }
  if (errno == EEXIST) return RenameResult::Exists;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // A file system without no-replace renames: a hard link refuses an existing name too.
    if (link(from.c_str(), to.c_str()) == 0) {
      // The file briefly has both names; when the old one cannot be removed, the new link is
      // dropped so that only the old name remains.
      if (unlink(from.c_str()) == 0) return RenameResult::Moved;
      unlink(to.c_str());
      return RenameResult::Failed;
    }
    if (errno == EEXIST) return RenameResult::Exists;
  }
  // Also reached after the link fallback failed, with EXDEV for example, so errno here may come
  // from link rather than renameat2.
  if (errno == EXDEV || errno == EPERM || errno == ENOTSUP || errno == EINVAL || errno == ENOSYS) {
    return RenameResult::OtherDevice;
  }
  return RenameResult::Failed;
}

int CopyToUnnamedFile(const std::string& from, const std::string& dir,
                      const std::atomic<bool>& stop) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return -1;
  }
  const int out = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return -1;
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  // Times are set after the last write, which would otherwise change the modification time;
  // fdatasync comes first so the data is on disk before the file can get a name.
  const bool ok = CopyContents(in, out, stop) && fdatasync(out) == 0 && futimens(out, times) == 0;
  close(in);
  if (ok) return out;
  close(out);
  return -1;
}

bool NameUnnamedFile(int fd, const std::string& to) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc path reaches the nameless file through its descriptor; linkat fails with EEXIST
  // instead of replacing `to`.
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace platform
