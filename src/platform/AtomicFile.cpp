#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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
  std::string temp = path + ".XXXXXX";
  // Close-on-exec: a program another thread starts meanwhile must not inherit the open file
  // (an executable being written cannot be run while any process holds it open).
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail("cannot create a temporary file for", path);
  auto abandon = [&](const char* what) {
    int saved = errno;
    close(fd);
    unlink(temp.c_str());
    errno = saved;
    Fail(what, path);
  };
  if (fchmod(fd, mode) != 0) abandon("cannot set the permissions of");
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("cannot write");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (durable && fsync(fd) != 0) abandon("cannot flush");
  if (close(fd) != 0) {
    unlink(temp.c_str());
    Fail("cannot close", path);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    Fail("cannot replace", path);
  }
  if (!durable) return;
  // The rename itself must reach the disk too, or a power cut may bring back the old name.
  int dir = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace platform
