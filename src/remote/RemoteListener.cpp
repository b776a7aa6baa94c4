/*
 * Accepts TCP connections on one port and serves each on its own thread. Start binds a dual-stack
 * socket where it can and launches the accept thread. Accept admits or refuses each connection
 * under the total and per-address limits. Serve reads one request through THttpRequestParser,
 * calls the handler and sends the answer, and Reap joins the threads whose connections are done.
 * connections_ is shared by the accept thread and Stop, guarded by mutex_.
 */
#include "remote/RemoteListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/DeadlineIo.h"
#include "remote/RemoteLimits.h"

namespace remote {

namespace {

using Clock = std::chrono::steady_clock;
// Added to the program's nice value for each connection thread.
constexpr int kConnectionNice = 10;

[[noreturn]] void Fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// IPv4 clients reaching the IPv6 socket arrive as mapped addresses (::ffff:a.b.c.d). They are
// written in plain IPv4 form, so the limits and logs use one form per client.
std::string PeerAddress(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    return text;
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
    inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
  } else {
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
  }
  return text;
}

void Send(int fd, const THttpResponse& response, Clock::time_point deadline) {
  const std::string bytes = response.Serialize();
  // If the write fails or times out, the client is not waited for.
  if (!platform::WriteFully(fd, bytes.data(), bytes.size(), deadline)) return;
  // Read what the client still sends, for a while, so that closing does not reset the
  // connection before it has read a refusal.
  shutdown(fd, SHUT_WR);
  char buffer[16384];
  // Draining ends after 2 s (or at the send deadline if that comes sooner) or after 256 KiB, so a
  // client that keeps sending cannot hold the thread.
  const auto end = std::min(deadline, Clock::now() + std::chrono::seconds(2));
  for (size_t drained = 0; drained < 256 * 1024;) {
    if (!platform::WaitReady(fd, POLLIN, end)) break;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    drained += static_cast<size_t>(n);
  }
}

// Answers 503 without waiting for the client: the thread that accepts never blocks on one.
void Refuse(int fd) {
  const std::string bytes = THttpResponse::Error(503).Serialize();
  (void)!send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  // What the client already sent is read, so that closing does not reset the connection.
  char buffer[4096];
  // At most four non-blocking reads of 4 KiB each, so the accept thread does not wait here.
  for (int i = 0; i < 4 && recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0; ++i) {
  }
  close(fd);
}

}  // namespace

TRemoteListener::TRemoteListener(THandler handler) : handler_(std::move(handler)) {}

TRemoteListener::~TRemoteListener() {
  Stop();
}

void TRemoteListener::Start(int port) {
  // Restarting first closes any previous socket and joins its threads.
  Stop();
  if (port < 0 || port > 65535) Fail(EINVAL, "port " + std::to_string(port));
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int family = AF_INET6;
  // Falls back to IPv4 only when the system has no IPv6.
  if (fd < 0 && errno == EAFNOSUPPORT) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    family = AF_INET;
  }
  if (fd < 0) Fail(errno, "socket");
  int on = 1, off = 0;
  // SO_REUSEADDR lets a restart bind the port while old connections linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == AF_INET6) {
    // Clearing IPV6_V6ONLY makes this one socket accept IPv4 clients too, as mapped addresses.
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_any;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_ANY);
    v4.sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof v4;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 64) != 0) {
    int error = errno;
    close(fd);
    Fail(error, "port " + std::to_string(port));
  }
  // Reads back the bound port, so a request for port 0 reports the port the system picked.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                   : reinterpret_cast<sockaddr_in&>(address).sin_port);
  // This eventfd wakes the accept thread out of poll when Stop is called.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    int error = errno;
    close(fd);
    Fail(error, "eventfd");
  }
  listenFd_ = fd;
  acceptor_ = std::jthread([this](std::stop_token stop) { Accept(stop); });
}

void TRemoteListener::Stop() {
  // listenFd_ is set only at the end of a successful Start, so after a failed Start this returns
  // at once.
  if (listenFd_ < 0) return;
  acceptor_.request_stop();
  uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
  acceptor_.join();
  // Runs after the accept thread has joined, so no new connection can be added while the rest are
  // shut down and joined.
  Reap(true);
  close(listenFd_);
  close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

void TRemoteListener::Accept(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // The 1 s timeout also lets finished connections be reaped when nothing arrives.
    if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
    Reap(false);
    if (stop.stop_requested()) break;
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: wait a moment rather than spin.
      if (errno == EMFILE || errno == ENFILE)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    std::string peer = PeerAddress(address);
    // The lock is held while checking and adding, so the counts Admits sees cannot change before
    // the connection is in the list.
    std::lock_guard lock(mutex_);
    if (!Admits(peer)) {
      Refuse(fd);
      continue;
    }
    auto connection = std::make_unique<TConnection>();
    connection->fd = fd;
    connection->peer = peer;
    // The TConnection sits in a unique_ptr inside the list, so the reference given to the thread
    // stays valid until Reap has joined that thread.
    TConnection& ref = *connection;
    connections_.push_back(std::move(connection));
    ref.thread = std::jthread(
        [this, &ref, peer = std::move(peer)](std::stop_token token) { Serve(ref, peer, token); });
  }
}

bool TRemoteListener::Admits(const std::string& peer) const {
  // The total includes finished connections not yet reaped; the per-address count leaves them out.
  // With 8 live connections from one address the next one from it is refused; with 7 it is taken.
  if (connections_.size() >= kMaxConnections) return false;
  size_t own = 0;
  for (const auto& connection : connections_) own += !connection->done && connection->peer == peer;
  return own < kMaxConnectionsPerPeer;
}

void TRemoteListener::Serve(TConnection& connection, std::string peer, std::stop_token stop) {
  // Pages of thousands of rows take CPU time: the transfers come first.
  const auto self = static_cast<id_t>(syscall(SYS_gettid));
  // The tid makes setpriority lower the priority of this connection thread alone, not the whole
  // process.
  setpriority(PRIO_PROCESS, self, getpriority(PRIO_PROCESS, self) + kConnectionNice);
  const int fd = connection.fd;
  const auto start = Clock::now();
  THttpRequestParser parser;
  char buffer[16384];
  while (parser.State() == THttpRequestParser::TState::NeedMore && !stop.stop_requested()) {
    // Until the head is complete, kHeadTime (3 s) applies; after that, kRequestTime (10 s). Both
    // are counted from the connection's start, not from the last byte received.
    const auto deadline = start + (parser.HeadDone() ? kRequestTime : kHeadTime);
    if (!platform::WaitReady(fd, POLLIN,
                             std::min(deadline, Clock::now() + std::chrono::milliseconds(500)))) {
      if (Clock::now() < deadline) continue;
      Send(fd, THttpResponse::Error(408), Clock::now() + std::chrono::seconds(1));
      break;
    }
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 is an orderly close and a negative one a read error; either way nothing is
    // sent.
    if (n <= 0) break;  // the client left before its request was whole
    parser.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  if (parser.State() == THttpRequestParser::TState::Failed) {
    Send(fd, THttpResponse::Error(parser.ErrorStatus()), Clock::now() + kSendTime);
  } else if (parser.State() == THttpRequestParser::TState::Complete && !stop.stop_requested()) {
    THttpResponse response = handler_(parser.Request(), peer, stop);
    // Set here whatever the handler returned, so every answer to HEAD goes out without its body.
    response.HeadOnly = parser.Request().Method == "HEAD";
    Send(fd, response, Clock::now() + kSendTime);
    // AfterSent runs before done is set, so this connection still counts against the limits
    // meanwhile.
    if (response.AfterSent) response.AfterSent();
  }
  // done lets Reap join this thread; the socket is closed by Reap, not here.
  connection.done = true;
}

void TRemoteListener::Reap(bool all) {
  // Connections are moved out under the lock and joined after it is released, so mutex_ is not
  // held during a join.
  std::list<std::unique_ptr<TConnection>> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all || (*it)->done) {
        if (all) {
          (*it)->thread.request_stop();
          shutdown((*it)->fd, SHUT_RDWR);
        }
        ended.splice(ended.end(), connections_, it++);
      } else {
        ++it;
      }
    }
  }
  for (auto& connection : ended) {
    connection->thread.join();
    // Closed only after the join, so the descriptor number cannot be reused while its thread still
    // uses it.
    close(connection->fd);
  }
}

}  // namespace remote
