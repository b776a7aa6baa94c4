/*
 * Implements the blocking client socket on a non-blocking descriptor: every wait goes through
 * platform::WaitReady with a deadline, and recv and send are retried around it. Connect resolves
 * the host and tries each address through ConnectTo, keeping the last error. Shutdown sets
 * shutDown_ and shuts the descriptor under lock_, and each step that could block checks shutDown_
 * afterwards, so a Shutdown from another thread surfaces as EConnectionClosed. After StartTls,
 * Read and WriteAll go through TTlsSession, whose transport callbacks reach RawRead, Receive and
 * RawWriteAll with the time-out kept in tlsTimeoutMs_.
 */
#include "net/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "net/HostResolver.h"
#include "net/NetError.h"
#include "net/SocketAddress.h"
#include "platform/DeadlineIo.h"

namespace {

platform::Deadline DeadlineIn(int timeoutMs) {
  // Zero or negative means no deadline; 5000 means five seconds from now on the steady clock.
  if (timeoutMs <= 0) return platform::Deadline::max();
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

bool Transient(int err) {
  return err == EINTR || err == EAGAIN || err == EWOULDBLOCK;
}

// Maps errno to exceptions: the three codes of a dropped peer become EConnectionClosed, refusal
// and time-out get short texts, and any other code gets strerror's text.
[[noreturn]] void ThrowFor(int err) {
  switch (err) {
    case ECONNREFUSED:
      throw ENetError("connection refused");
    case ETIMEDOUT:
      throw ENetError("connection timed out");
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
      throw EConnectionClosed();
    default:
      throw ENetError(std::strerror(err));
  }
}

}  // namespace

TTcpSocket::~TTcpSocket() {
  Close();
}

void TTcpSocket::Connect(const std::string& host, int port, int timeoutMs) {
  Close();
  // Cleared so an earlier Shutdown does not fail this connection; ResolveHost receives the flag,
  // and it is checked again after the lookup.
  shutDown_ = false;
  std::shared_ptr<const addrinfo> list = ResolveHost(host, port, timeoutMs, shutDown_);
  ThrowIfShutDown();
  std::string failure = "host not found: " + host;
  for (const addrinfo* address = list.get(); address; address = address->ai_next) {
    try {
      ConnectTo(*address, timeoutMs);
      return;
    } catch (const ENetError& error) {
      // A Shutdown ends the attempt at once instead of trying the next address.
      if (shutDown_) throw;
      failure = error.what();
    }
  }
  // With no addresses the text stays "host not found"; otherwise it is the last address's error.
  throw ENetError(failure);
}

void TTcpSocket::ConnectTo(const addrinfo& address, int timeoutMs) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address.ai_protocol);
  if (fd < 0) ThrowFor(errno);
  {
    std::lock_guard<std::mutex> guard(lock_);
    fd_ = fd;
  }
  // Checked after publishing the descriptor: a Shutdown() from now on reaches the socket itself.
  if (shutDown_) {
    Close();
    ThrowIfShutDown();
  }
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    int err = errno;
    // A non-blocking connect reports EINPROGRESS; completion is awaited as writability, and
    // SO_ERROR then gives the outcome, 0 on success.
    if (err == EINPROGRESS) {
      bool ready = platform::WaitReady(fd, POLLOUT, DeadlineIn(timeoutMs));
      socklen_t length = sizeof err;
      if (!ready)
        err = ETIMEDOUT;
      else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
        err = errno;
    }
    if (err != 0) {
      Close();
      // Checked first so that an abort reads as EConnectionClosed, not as the connect error it
      // caused.
      ThrowIfShutDown();
      ThrowFor(err);
    }
  }
  // A Shutdown during the wait takes precedence over a connect that succeeded.
  if (shutDown_) {
    Close();
    ThrowIfShutDown();
  }
}

void TTcpSocket::Adopt(int fd) {
  Close();
  shutDown_ = false;
  // The descriptor is taken as given and becomes this object's to close.
  std::lock_guard<std::mutex> guard(lock_);
  fd_ = fd;
}

void TTcpSocket::StartTls(const std::string& serverName, int timeoutMs) {
  ThrowIfClosed();
  tls_ = std::make_unique<TTlsSession>(
      [this](char* data, size_t size, bool wait) {
        // The TLS layer asks to wait only on a normal read; while draining it gets what has
        // already arrived, with Receive's -1 for nothing yet turned into 0.
        if (wait) return RawRead(data, size, tlsTimeoutMs_);
        return static_cast<size_t>(std::max<ssize_t>(Receive(data, size), 0));
      },
      [this](const char* data, size_t size) { RawWriteAll(data, size, tlsTimeoutMs_); });
  // Set before the handshake, whose transport waits read it.
  tlsTimeoutMs_ = timeoutMs;
  try {
    tls_->Handshake(serverName);
  } catch (...) {
    Close();
    throw;
  }
}

size_t TTcpSocket::Read(char* data, size_t size, int timeoutMs) {
  if (!tls_) return RawRead(data, size, timeoutMs);
  ThrowIfClosed();
  // Stored because the TLS callbacks carry no time-out argument and must use this call's.
  tlsTimeoutMs_ = timeoutMs;
  return tls_->Read(data, size);
}

void TTcpSocket::WriteAll(const char* data, size_t size, int timeoutMs) {
  if (!tls_) return RawWriteAll(data, size, timeoutMs);
  ThrowIfClosed();
  tlsTimeoutMs_ = timeoutMs;
  tls_->WriteAll(data, size);
}

size_t TTcpSocket::RawRead(char* data, size_t size, int timeoutMs) {
  const platform::Deadline deadline = DeadlineIn(timeoutMs);
  // Waiting only when nothing has arrived: a busy connection costs one call per read.
  ssize_t got;
  // Receive returns -1 only when nothing has arrived; WaitReady returning false at the deadline is
  // a time-out.
  while ((got = Receive(data, size)) < 0)
    if (!platform::WaitReady(fd_, POLLIN, deadline)) throw ETimedOut("read timed out");
  return static_cast<size_t>(got);
}

ssize_t TTcpSocket::Receive(char* data, size_t size) {
  ThrowIfClosed();
  for (;;) {
    ssize_t got = recv(fd_, data, size, 0);
    if (got > 0) return got;
    int err = errno;
    // Checked before the result, so a shut-down socket's 0 or error reads as EConnectionClosed.
    ThrowIfShutDown();
    if (got == 0) return 0;
    // On the non-blocking descriptor EAGAIN means nothing for now, and EINTR is retried.
    if (err == EAGAIN || err == EWOULDBLOCK) return -1;
    if (err != EINTR) ThrowFor(err);
  }
}

void TTcpSocket::RawWriteAll(const char* data, size_t size, int timeoutMs) {
  ThrowIfClosed();
  while (size > 0) {
    // The deadline restarts for each chunk, so timeoutMs bounds each wait rather than the whole
    // write.
    if (!platform::WaitReady(fd_, POLLOUT, DeadlineIn(timeoutMs)))
      throw ENetError("write timed out");
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
    ssize_t sent = send(fd_, data, size, MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      size -= static_cast<size_t>(sent);
      continue;
    }
    int err = errno;
    ThrowIfShutDown();
    if (!Transient(err)) ThrowFor(err);
  }
}

void TTcpSocket::Close() {
  // The TLS session is freed before the descriptor it writes through is closed.
  tls_.reset();
  std::lock_guard<std::mutex> guard(lock_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TTcpSocket::Shutdown() {
  std::lock_guard<std::mutex> guard(lock_);
  shutDown_ = true;
  // shutdown wakes a poll or recv blocked in the owner thread, which then sees shutDown_.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

bool TTcpSocket::IsOpen() {
  if (fd_ < 0 || shutDown_) return false;
  // Polls with zero wait: nothing pending means idle and open, while hang-up or error flags mean
  // closed.
  pollfd entry{fd_, POLLIN | POLLRDHUP, 0};
  int ready = poll(&entry, 1, 0);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  if (entry.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) return false;
  char byte;
  // When readable without error flags, a peeked byte means data is waiting and 0 means the peer
  // has closed.
  ssize_t got = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got > 0 || (got < 0 && Transient(errno));
}

std::string TTcpSocket::LocalAddress() {
  return LocalAddressOf(fd_);
}

std::string TTcpSocket::PeerAddress() {
  return PeerAddressOf(fd_);
}

void TTcpSocket::ThrowIfShutDown() const {
  if (shutDown_) throw EConnectionClosed();
}

void TTcpSocket::ThrowIfClosed() const {
  if (fd_ < 0) throw EConnectionClosed();
  ThrowIfShutDown();
}
