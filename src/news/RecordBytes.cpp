/*
 * Little-endian field coding, whole-file reads and positioned writes for the record files. Each
 * file call opens and closes its own descriptor, and failures throw std::system_error with errno
 * and the path.
 */
#include "news/RecordBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace recordbytes {

namespace {

[[noreturn]] void Fail(const std::string& path) {
  throw std::system_error(errno, std::generic_category(), path);
}

// Closes the descriptor however the caller leaves.
struct TDescriptor {
  int fd;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void PutInt32(std::string& bytes, int32_t value) {
  // Least significant byte first: 0x01020304 is appended as 04 03 02 01.
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(bits >> shift));
}

void PutUInt16(std::string& bytes, uint16_t value) {
  bytes.push_back(static_cast<char>(value));
  bytes.push_back(static_cast<char>(value >> 8));
}

int32_t GetInt32(std::string_view bytes, size_t at) {
  uint32_t bits = 0;
  // Reads from the highest byte down, undoing PutInt32; four bytes must exist at at, since nothing
  // here checks.
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<int32_t>(bits);
}

uint16_t GetUInt16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::string ReadWhole(const std::string& path, int64_t maxBytes) {
  TDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    // A missing file reads as empty; any other open failure throws.
    if (errno == ENOENT) return {};
    Fail(path);
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) Fail(path);
  if (info.st_size > maxBytes)
    throw std::length_error(path + ": over " + std::to_string(maxBytes) + " bytes");
  // Sized from fstat: bytes added after that are not read, and a file that shrinks ends the loop
  // early.
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(path);
    if (got == 0) break;  // shrunk meanwhile
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

void WriteAt(const std::string& path, int64_t offset, std::string_view bytes, bool cutAfter) {
  // Without O_TRUNC, bytes outside the written range stay unless cutAfter removes them; empty
  // bytes with cutAfter false only create the file.
  TDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)};
  if (file.fd < 0) Fail(path);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail(path);
    done += static_cast<size_t>(put);
  }
  if (cutAfter && ::ftruncate(file.fd, static_cast<off_t>(offset) + static_cast<off_t>(done)) != 0)
    Fail(path);
  // close can report a failed write, so it is checked; fd is cleared so the destructor does not
  // close it again.
  if (::close(file.fd) != 0) {
    file.fd = -1;
    Fail(path);
  }
  file.fd = -1;
}

}  // namespace recordbytes
