#include "core/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/DateTime.h"
#include "core/UrlPasswords.h"

void TSLogFile::Append(const std::string& text) const noexcept {
  try {
    // Read-only means no write permission bit at all (root would pass an access() test).
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return;
    std::string line = "[" + FormatLogTime(Now()) + "] " + MaskUrlPasswords(text) + "\r\n";
    const int fd = OpenFor(line.size());
    if (fd < 0) return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && (opened.st_mode & 077) != 0) {
      ::fchmod(fd, opened.st_mode & 0700);
    }
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  } catch (...) {
  }
}

int TSLogFile::OpenFor(size_t lineBytes) const {
  // Log lines name servers, users and files: private to the user, as the options are.
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  int fd = ::open(path_.c_str(), flags, 0600);
  struct stat st {};
  if (fd < 0 || maxBytes_ <= 0 || ::fstat(fd, &st) != 0 || st.st_size == 0 ||
      st.st_size + static_cast<int64_t>(lineBytes) <= maxBytes_) {
    return fd;
  }
  ::close(fd);
  ::rename(path_.c_str(), (path_ + ".1").c_str());
  return ::open(path_.c_str(), flags, 0600);
}
