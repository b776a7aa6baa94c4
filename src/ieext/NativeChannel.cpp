/*
 * Implements the browser's framing on two file descriptors. Read takes the 4-byte length, waiting
 * without limit for its first byte, and gives the rest of the header and the body kBodyTimeoutMs.
 * It drains oversize bodies in 64 KiB pieces and maps the outcome to TRead. Write prepends the
 * length and loops until every byte is out.
 */
#include "ieext/NativeChannel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

bool TNativeChannel::ReadExactly(char* data, size_t size, bool waitForever) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBodyTimeoutMs);
  while (size > 0) {
    if (!waitForever) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // One deadline covers the whole call from its start. A poll that times out loops back here
      // and returns false.
      if (left.count() <= 0) return false;
      pollfd entry{in_, POLLIN, 0};
      const int ready = poll(&entry, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) continue;
    }
    // With waitForever the read blocks; otherwise poll has already reported data.
    const ssize_t got = read(in_, data, size);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

TNativeChannel::TRead TNativeChannel::Read(std::string& message, size_t limit, size_t& size) {
  char header[4];
  // The first byte may take as long as the browser likes; a header cut short is the end too.
  if (!ReadExactly(header, 1, true)) return TRead::End;
  if (!ReadExactly(header + 1, 3, false)) return TRead::End;
  uint32_t length = 0;
  // memcpy takes the length in the host's byte order, as the browser sends it.
  std::memcpy(&length, header, sizeof(length));
  size = length;
  if (length > limit) {
    char discard[64 * 1024];
    for (uint32_t left = length; left > 0;) {
      const size_t chunk = left < sizeof(discard) ? left : sizeof(discard);
      if (!ReadExactly(discard, chunk, false)) return TRead::Broken;
      left -= static_cast<uint32_t>(chunk);
    }
    return TRead::TooLong;
  }
  message.assign(length, '\0');
  return ReadExactly(message.data(), length, false) ? TRead::Message : TRead::Broken;
}

bool TNativeChannel::Write(const std::string& message) {
  const auto length = static_cast<uint32_t>(message.size());
  std::string frame(sizeof(length), '\0');
  std::memcpy(frame.data(), &length, sizeof(length));
  frame += message;
  const char* at = frame.data();
  size_t left = frame.size();
  while (left > 0) {
    // A write that blocks has no time limit; only an error other than EINTR or EAGAIN ends the
    // loop.
    const ssize_t sent = write(out_, at, left);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    at += sent;
    left -= static_cast<size_t>(sent);
  }
  return true;
}
