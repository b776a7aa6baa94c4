/*
 * Opens a TCP listening socket at a numeric local address on a port the system chooses, then waits
 * for one connection from the expected peer. Accept polls in steps of kStepMs so that it can
 * notice a Shutdown() made from another thread. Shutdown() sets shutDown_ and shuts the socket
 * down without closing it; only the owning thread closes the descriptor, under lock_. Listen()
 * must come before Accept(). Both Accept() and Listen() leave no listening socket behind them.
 */
#include "net/FtpDataListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/NetError.h"
#include "net/SocketAddress.h"

namespace {

// A shut down listening socket does not wake every poll: wait in short steps and look.
constexpr int kStepMs = 100;

}  // namespace

TFtpDataListener::~TFtpDataListener() {
  Close();
}

int TFtpDataListener::Listen(const std::string& address) {
  // Dropping any earlier socket first keeps a second Listen() from leaking the first descriptor.
  Close();
  // Clears the stop left by an earlier transfer; a Shutdown() after this point ends the next
  // Accept().
  shutDown_ = false;
  sockaddr_storage storage{};
  socklen_t length = 0;
  // A colon marks an IPv6 address; the zeroed storage leaves the port at 0, so bind() picks a free
  // one.
  if (address.find(':') != std::string::npos) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    length = sizeof v6;
    if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) != 1)
      throw ENetError("invalid local address: " + address);
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    length = sizeof v4;
    if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) != 1)
      throw ENetError("invalid local address: " + address);
  }
  const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw ENetError(std::string("cannot listen: ") + std::strerror(errno));
  {
    // The descriptor is published before bind(), so a Shutdown() during setup can already reach
    // it.
    std::lock_guard<std::mutex> guard(lock_);
    fd_ = fd;
  }
  auto* raw = reinterpret_cast<sockaddr*>(&storage);
  // The backlog is 1 because only one data connection is expected; getsockname() writes the chosen
  // port back into storage.
  if (bind(fd, raw, length) != 0 || listen(fd, 1) != 0 || getsockname(fd, raw, &length) != 0) {
    const int err = errno;
    Close();
    throw ENetError(std::string("cannot listen: ") + std::strerror(err));
  }
  return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

int TFtpDataListener::Accept(int timeoutMs, const std::string& peer) {
  // The deadline is computed even when timeoutMs is 0, but it is only checked when timeoutMs is
  // positive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int accepted = -1;
  while (accepted < 0) {
    if (shutDown_ || fd_ < 0) {
      Close();
      throw EConnectionClosed();
    }
    if (timeoutMs > 0 && std::chrono::steady_clock::now() >= deadline) {
      Close();
      throw ENetError("the server did not open the data connection");
    }
    pollfd entry{fd_, POLLIN, 0};
    // A poll that times out or fails goes back round to recheck the stop flag and the deadline.
    if (poll(&entry, 1, kStepMs) <= 0) continue;
    accepted = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // These errors are passing ones, such as a connection reset before it could be taken, so the
    // wait goes on.
    if (accepted < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
        errno != ECONNABORTED) {
      const int err = errno;
      Close();
      throw ENetError(std::string("cannot accept the data connection: ") + std::strerror(err));
    }
    // A connection whose peer address differs from `peer` is closed, and waiting continues until
    // the deadline.
    if (accepted >= 0 && PeerAddressOf(accepted) != peer) {
      close(accepted);
      accepted = -1;
    }
  }
  // Once one connection is accepted the listener has no further use; the caller owns the returned
  // descriptor.
  Close();
  return accepted;
}

void TFtpDataListener::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TFtpDataListener::Shutdown() {
  std::lock_guard<std::mutex> guard(lock_);
  shutDown_ = true;
  // shutdown() rather than close() keeps the descriptor number valid for the thread in Accept(),
  // which closes it on its next check.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}
