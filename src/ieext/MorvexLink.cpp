/*
 * Speaks Morvex's framed protocol over the Unix socket in its home. Each public call opens a fresh
 * connection with Connect, which also checks that the peer runs as the same user. It then writes
 * one frame with Send, reads a fixed-size or length-prefixed answer with Receive and closes the
 * socket. All socket I/O is non-blocking and bounded by deadlines through WaitFor. Filters and
 * MenuTitles share AskText and split its answer into non-empty lines.
 */
#include "ieext/MorvexLink.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Connect retries for up to 2 s, and a whole frame must be written within 5 s.
constexpr int kConnectTimeoutMs = 2'000;
constexpr int kWriteTimeoutMs = 5'000;
// A hand-over may wait for the user's answer to a dialog; an hour stands for "as long as it
// takes" without leaving a helper behind for ever.
constexpr int kHandOverReplyMs = 3'600'000;
constexpr int kFiltersReplyMs = 10'000;

// Morvex's socket address: the path, or, when too long for sockaddr_un, the abstract name that
// Morvex derives from the path with FNV-1a.
std::pair<sockaddr_un, socklen_t> Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fits together with its terminating zero goes in as is, and the length passed
  // counts that zero. A longer path becomes an abstract name: sun_path[0] stays zero, followed by
  // "morvex-" and the 16 hex digits of the hash, with no trailing zero counted.
  if (path.size() < sizeof(address.sun_path)) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1)};
  }
  // FNV-1a 64-bit offset basis and prime. The name only reaches Morvex if it hashes the same path
  // bytes the same way.
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : path) hash = (hash ^ c) * 1099511628211ULL;
  char name[64];
  const int length =
      std::snprintf(name, sizeof(name), "morvex-%016llx", static_cast<unsigned long long>(hash));
  std::memcpy(address.sun_path + 1, name, static_cast<size_t>(length));
  return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length)};
}

// Restarts after EINTR with whatever time is left. The extra millisecond stops a sub-millisecond
// remainder from polling with 0 and spinning. Any event, including an error or hangup, returns
// true and leaves the following send or recv to report it.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left + 1));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

TMorvexLink::TMorvexLink(std::string home) : socketPath_(std::move(home) + "/morvex.sock") {}

int TMorvexLink::Connect(std::string& error) const {
  // Non-blocking, so that connect, send and recv never hang past their deadlines.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("cannot create a socket: ") + std::strerror(errno);
    return -1;
  }
  const auto [address, size] = Address(socketPath_);
  const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) break;
    // A full backlog refuses with EAGAIN for a moment; anything else means nobody listens.
    if ((errno != EAGAIN && errno != EINTR) || Clock::now() >= deadline) {
      error = "Morvex is not running (" + socketPath_ + ": " + std::strerror(errno) + ")";
      close(fd);
      return -1;
    }
    usleep(10'000);
  }
  ucred peer{};
  socklen_t length = sizeof(peer);
  // SO_PEERCRED gives the credentials of the listening process. A socket at this path owned by
  // another uid is refused, so no text goes to another user.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
    error = "the socket " + socketPath_ + " belongs to another user";
    close(fd);
    return -1;
  }
  return fd;
}

bool TMorvexLink::Answers() const {
  std::string ignored;
  const int fd = Connect(ignored);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool TMorvexLink::Send(int fd, char kind, const std::string& payload, std::string& error) const {
  std::string frame(1, kind);
  const auto length = static_cast<uint32_t>(payload.size());
  // The length goes lowest byte first, so a 300-byte payload gives 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>(length >> shift));
  frame += payload;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  for (size_t done = 0; done < frame.size();) {
    if (!WaitFor(fd, POLLOUT, deadline)) {
      error = "Morvex did not take the request within 5 s";
      return false;
    }
    const ssize_t sent =
        send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error = std::string("Morvex closed the connection: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(sent);
  }
  return true;
}

bool TMorvexLink::Receive(int fd, void* reply, size_t size, int timeoutMs,
                          std::string& error) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto* at = static_cast<char*>(reply);
  while (size > 0) {
    if (!WaitFor(fd, POLLIN, deadline)) {
      error = "Morvex did not answer in time";
      return false;
    }
    // A socket reported ready may still give EAGAIN, which just waits again against the same
    // deadline.
    const ssize_t got = recv(fd, at, size, MSG_DONTWAIT);
    if (got == 0) {
      error = "Morvex closed the connection without an answer";
      return false;
    }
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error = std::string("reading Morvex's answer: ") + std::strerror(errno);
      return false;
    }
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

std::optional<int> TMorvexLink::HandOver(const std::string& text, std::string& error) const {
  if (text.size() > kMaxText) {
    error = "the text is longer than " + std::to_string(kMaxText) + " bytes";
    return std::nullopt;
  }
  const int fd = Connect(error);
  if (fd < 0) return std::nullopt;
  unsigned char reply = 0;
  std::string payload = text;
  // Morvex takes the text zero-terminated, which is why kMaxText leaves one byte for the zero.
  payload.push_back('\0');
  const bool answered =
      Send(fd, 'C', payload, error) && Receive(fd, &reply, 1, kHandOverReplyMs, error);
  close(fd);
  if (!answered) return std::nullopt;
  // A reply byte outside 0 to 2 counts as a failure; what the three values mean is left to the
  // caller.
  if (reply > 2) {
    error = "Morvex answered " + std::to_string(reply) + ", not 0, 1 or 2";
    return std::nullopt;
  }
  return reply;
}

std::optional<std::string> TMorvexLink::AskText(char kind, std::string& error) const {
  const int fd = Connect(error);
  if (fd < 0) return std::nullopt;
  unsigned char header[4];
  std::string text;
  bool read =
      Send(fd, kind, "", error) && Receive(fd, header, sizeof(header), kFiltersReplyMs, error);
  if (read) {
    const uint32_t length =
        header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
    // The length is checked before the buffer is sized, so an oversize header never allocates.
    if (length > kMaxFilterList) {
      error = "the answer has " + std::to_string(length) + " bytes, more than " +
              std::to_string(kMaxFilterList);
      read = false;
    } else {
      text.assign(length, '\0');
      read = length == 0 || Receive(fd, text.data(), length, kFiltersReplyMs, error);
    }
  }
  close(fd);
  if (!read) return std::nullopt;
  return text;
}

namespace {

// Splits on '\n' and drops empty lines, so "a\n\nb\n" gives a and b. A '\r' stays in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::optional<std::vector<std::string>> TMorvexLink::Filters(std::string& error) const {
  const std::optional<std::string> list = AskText('F', error);
  if (!list) return std::nullopt;
  return Lines(*list);
}

std::optional<std::vector<std::pair<std::string, std::string>>> TMorvexLink::MenuTitles(
    std::string& error) const {
  const std::optional<std::string> text = AskText('T', error);
  if (!text) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> titles;
  for (const std::string& line : Lines(*text)) {
    const size_t tab = line.find('\t');
    // Keeps only lines with a non-empty key and a non-empty title around the first tab. "k\tTitle"
    // gives (k, Title), while "\tx" and "k\t" are dropped.
    if (tab != std::string::npos && tab > 0 && tab + 1 < line.size()) {
      titles.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
  }
  return titles;
}
