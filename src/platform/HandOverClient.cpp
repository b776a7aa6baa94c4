#include "platform/HandOverClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/DeadlineIo.h"
#include "platform/HandOverAddress.h"
#include "platform/SocketPeer.h"

namespace platform {

namespace {

std::string Frame(HandOverMessage kind, const std::string& text) {
  std::string payload;
  if (kind == HandOverMessage::CopyData || kind == HandOverMessage::RemotePassword) {
    payload = text;
    payload.push_back('\0');
  }
  auto length = static_cast<uint32_t>(payload.size());
  std::string frame;
  frame.push_back(static_cast<char>(kind));
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>(length >> shift));
  return frame + payload;
}

// A full listen backlog refuses a non-blocking connect with EAGAIN; anything else is final.
bool Connect(int fd, const HandOverAddress& address, Deadline deadline) {
  for (;;) {
    if (connect(fd, address.get(), address.size()) == 0) return true;
    if (errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Stops early when the reply is already there: a server refusing an oversized request answers
// without reading it, and waiting for room to write the rest would never end.
bool Write(int fd, const std::string& data, Deadline deadline) {
  size_t done = 0;
  while (done < data.size()) {
    if (!WaitReady(fd, POLLOUT | POLLIN, deadline)) return false;
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN)) return true;
    ssize_t sent = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      // The server may have answered and closed meanwhile: its reply is still readable.
      return errno == EPIPE || errno == ECONNRESET;
    }
    done += static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace

int HandOverClient::send(const std::string& socketPath, Message kind, const std::string& text,
                         std::chrono::milliseconds timeout) {
  return send(socketPath, kind, text, timeout, timeout);
}

int HandOverClient::send(const std::string& socketPath, Message kind, const std::string& text,
                         std::chrono::milliseconds timeout,
                         std::chrono::milliseconds replyTimeout) {
  const auto start = std::chrono::steady_clock::now();
  Deadline deadline = start + timeout;
  HandOverAddress address(socketPath);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int reply = -1;
  unsigned char byte = 0;
  if (Connect(fd, address, deadline) && PeerIsSameUser(fd) &&
      Write(fd, Frame(kind, text), deadline) &&
      ReadFully(fd, &byte, 1, std::max(deadline, start + replyTimeout))) {
    reply = byte;
  }
  close(fd);
  return reply;
}

}  // namespace platform
