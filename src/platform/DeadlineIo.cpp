/*
 * Does complete reads and writes on sockets under a deadline. Each call polls until the socket is
 * ready or the deadline passes, then sends or receives without blocking, and loops until the whole
 * buffer is done.
 */
#include "platform/DeadlineIo.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace platform {

bool WaitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // duration_cast truncates, so 0.4 ms left reads as 0 and still gets one poll of 1 ms. Only a
    // deadline already passed gives up.
    if (left.count() < 0) return false;
    // Rounded up, so that a wait never ends just before the deadline and spins.
    int wait = static_cast<int>(std::min<long long>(left.count() + 1, 60'000));
    pollfd entry{fd, events, 0};
    int ready = poll(&entry, 1, wait);
    // Errors and hang-ups also count as ready; the recv or send that follows reports them.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool ReadFully(int fd, void* data, size_t size, Deadline deadline) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    if (!WaitReady(fd, POLLIN, deadline)) return false;
    ssize_t got = recv(fd, at, size, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteFully(int fd, const void* data, size_t size, Deadline deadline) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    if (!WaitReady(fd, POLLOUT, deadline)) return false;
    ssize_t sent = send(fd, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    at += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace platform
