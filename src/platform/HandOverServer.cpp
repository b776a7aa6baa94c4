/*
 * Listens on a Unix socket for requests from other instances and serves them one at a time on an
 * accepting thread. Each client must be the same user, and its five-byte header and payload are
 * read under one deadline of ioTimeout_. The matching handler then runs through loop_.invoke on
 * the main loop. Filters and MenuTitles get a length-prefixed text, the other kinds one byte.
 * stop() unblocks the thread by shutting the sockets down, joins it, and removes the socket file
 * only if it is still the one start() bound.
 */
#include "platform/HandOverServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/DeadlineIo.h"
#include "platform/HandOverAddress.h"
#include "platform/HandOverMessage.h"
#include "platform/SocketPeer.h"

namespace platform {

HandOverServer::HandOverServer(std::string socketPath, MainLoop& loop, std::function<void()> onShow,
                               std::function<int(const std::string& text)> onCopyData,
                               std::chrono::milliseconds ioTimeout)
    : socketPath_(std::move(socketPath)),
      loop_(loop),
      onShow_(std::move(onShow)),
      onCopyData_(std::move(onCopyData)),
      ioTimeout_(ioTimeout) {}

HandOverServer::~HandOverServer() {
  stop();
}

// The accepting thread reads each handler with no lock, so handlers are set while the server is
// stopped.
void HandOverServer::setRefusalHandler(std::function<void(uint64_t size)> onRefused) {
  onRefused_ = std::move(onRefused);
}

void HandOverServer::setOptionsHandler(std::function<bool()> onOptions) {
  onOptions_ = std::move(onOptions);
}

void HandOverServer::setRemotePasswordHandler(
    std::function<bool(const std::string&)> onRemotePassword) {
  onRemotePassword_ = std::move(onRemotePassword);
}

void HandOverServer::setFiltersHandler(std::function<std::string()> onFilters) {
  onFilters_ = std::move(onFilters);
}

void HandOverServer::setMenuTitlesHandler(std::function<std::string()> onMenuTitles) {
  onMenuTitles_ = std::move(onMenuTitles);
}

void HandOverServer::start() {
  // If the server is already listening, a second start does nothing.
  if (listenFd_ >= 0) return;
  HandOverAddress address(socketPath_);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create a socket");
  auto fail = [&](const char* what) {
    int error = errno;
    close(fd);
    throw std::system_error(error, std::generic_category(), what + socketPath_);
  };
  // A socket file left by an instance that crashed would make bind fail.
  if (!address.isAbstract()) unlink(socketPath_.c_str());
  if (bind(fd, address.get(), address.size()) != 0) fail("cannot bind ");
  // The device and inode identify this file, so stop() can tell it from a later server's. An
  // abstract socket has no file and leaves socketInode_ at zero.
  if (!address.isAbstract()) {
    chmod(socketPath_.c_str(), 0600);
    struct stat info {};
    if (stat(socketPath_.c_str(), &info) == 0) {
      socketDevice_ = info.st_dev;
      socketInode_ = info.st_ino;
    }
  }
  // Up to 16 connections queue while one client is being served.
  if (listen(fd, 16) != 0) fail("cannot listen on ");
  listenFd_ = fd;
  thread_ = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
}

void HandOverServer::stop() {
  if (listenFd_ < 0) return;
  thread_.request_stop();
  // Shutting down the listening socket makes the blocked accept4 fail, which acceptLoop takes as
  // EINVAL.
  shutdown(listenFd_, SHUT_RDWR);
  {
    // Reading only: a client whose request is dropped still gets its "not taken".
    std::lock_guard lock(clientMutex_);
    if (clientFd_ >= 0) shutdown(clientFd_, SHUT_RD);
  }
  // join waits for the current request to finish. close comes after it, so accept4 never runs on a
  // closed descriptor.
  thread_.join();
  close(listenFd_);
  listenFd_ = -1;
  // Only our own socket file: never one that a later server put in its place.
  struct stat info {};
  if (socketInode_ != 0 && stat(socketPath_.c_str(), &info) == 0 && info.st_dev == socketDevice_ &&
      info.st_ino == socketInode_) {
    unlink(socketPath_.c_str());
  }
  socketInode_ = 0;
}

void HandOverServer::acceptLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // One client at a time: the next accept waits until serve and close are done.
    int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINVAL) return;  // shut down by stop()
      if (errno != EINTR && errno != ECONNABORTED) {
        // Out of descriptors or memory: give it a moment instead of spinning.
        pollfd entry{listenFd_, 0, 0};
        poll(&entry, 1, 100);
      }
      continue;
    }
    {
      std::lock_guard lock(clientMutex_);
      clientFd_ = client;
    }
    // Checked after publishing the descriptor: stop() either sees it or has already asked us.
    if (!stop.stop_requested()) serve(client, stop);
    {
      std::lock_guard lock(clientMutex_);
      clientFd_ = -1;
    }
    close(client);
  }
}

void HandOverServer::serve(int client, std::stop_token stop) {
  // A connection from another user is closed with no reply.
  if (!PeerIsSameUser(client)) return;
  Deadline deadline = std::chrono::steady_clock::now() + ioTimeout_;
  unsigned char header[kHandOverHeaderSize];
  if (!ReadFully(client, header, sizeof(header), deadline)) return;
  char kind = static_cast<char>(header[0]);
  // The length is little-endian: after the kind byte, 05 00 00 00 gives a length of 5.
  uint32_t length =
      header[1] | (header[2] << 8) | (header[3] << 16) | (static_cast<uint32_t>(header[4]) << 24);
  if (kind == static_cast<char>(HandOverMessage::Filters) ||
      kind == static_cast<char>(HandOverMessage::MenuTitles)) {
    const auto& source =
        kind == static_cast<char>(HandOverMessage::Filters) ? onFilters_ : onMenuTitles_;
    // These kinds carry no payload, so a nonzero length is closed with no reply.
    if (length == 0) sendText(client, source, stop, deadline);
    return;
  }
  bool known = kind == static_cast<char>(HandOverMessage::Show) ||
               kind == static_cast<char>(HandOverMessage::CopyData) ||
               kind == static_cast<char>(HandOverMessage::Options) ||
               kind == static_cast<char>(HandOverMessage::RemotePassword);
  int reply = kHandOverNotTaken;
  // An unknown kind is answered kHandOverNotTaken without its payload being read.
  if (known && length <= kHandOverMaxPayload) {
    std::string payload(length, '\0');
    if (!ReadFully(client, payload.data(), length, deadline)) return;
    reply = handle(kind, payload, stop);
  } else if (known && onRefused_) {
    // The copied callback runs on the main loop with the length the client declared, not the bytes
    // read.
    loop_.post([report = onRefused_, length] { report(length); });
  }
  // The reply is sent without waiting and is unchecked; a client that is gone just misses it.
  char byte = static_cast<char>(reply);
  ::send(client, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void HandOverServer::sendText(int client, const std::function<std::string()>& source,
                              std::stop_token stop, Deadline deadline) {
  std::string list;
  try {
    loop_.invoke(
        [&] {
          try {
            // An unset source leaves the list empty, which is sent as a zero length.
            if (source) list = source();
          } catch (...) {
            // The failure is rethrown later on the main loop, and the list stays empty.
            loop_.post([error = std::current_exception()] { std::rethrow_exception(error); });
          }
        },
        stop);
  } catch (const LoopStopped&) {
    // Without the main loop's answer nothing is sent, and the client sees the connection close.
    return;
  } catch (const InvokeCancelled&) {
    return;
  }
  const auto length = static_cast<uint32_t>(list.size());
  std::string reply;
  // Four length bytes, least significant first: a 300-byte list starts 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) reply.push_back(static_cast<char>(length >> shift));
  reply += list;
  WriteFully(client, reply.data(), reply.size(), deadline);
}

int HandOverServer::handle(char kind, const std::string& payload, std::stop_token stop) {
  int reply = kHandOverNotTaken;
  // The text ends at its terminating zero, as a C string would.
  const std::string text = payload.substr(0, payload.find('\0'));
  try {
    loop_.invoke(
        [&] {
          try {
            if (kind == static_cast<char>(HandOverMessage::Show)) {
              onShow_();
              reply = kHandOverTaken;
            } else if (kind == static_cast<char>(HandOverMessage::Options)) {
              reply = onOptions_ && onOptions_() ? kHandOverTaken : kHandOverNotTaken;
            } else if (kind == static_cast<char>(HandOverMessage::RemotePassword)) {
              reply =
                  onRemotePassword_ && onRemotePassword_(text) ? kHandOverTaken : kHandOverNotTaken;
            } else {
              // onCopyData_ may return any int; the check below narrows it.
              reply = onCopyData_(text);
            }
          } catch (...) {
            // A handler's failure belongs in the program's own exception report. It is queued
            // from the main thread, so the exception never crosses to this one.
            reply = kHandOverNotTaken;
            loop_.post([error = std::current_exception()] { std::rethrow_exception(error); });
          }
        },
        stop);
  } catch (const LoopStopped&) {
    // The handler's result never arrived, so the request counts as not taken.
    return kHandOverNotTaken;
  } catch (const InvokeCancelled&) {
    return kHandOverNotTaken;
  }
  // Only kHandOverTaken and kHandOverBlocked pass through; any other value, such as 7 from
  // onCopyData_, becomes kHandOverNotTaken.
  return reply == kHandOverTaken || reply == kHandOverBlocked ? reply : kHandOverNotTaken;
}

}  // namespace platform
