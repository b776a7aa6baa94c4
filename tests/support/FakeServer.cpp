#include "support/FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr auto kPatience = std::chrono::seconds(5);
constexpr int kPollMs = 20;

// Polls in short steps so that a stopping server is noticed; false after kPatience.
bool WaitEvents(int fd, short events, const std::atomic<bool>& stopping) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!stopping && std::chrono::steady_clock::now() < end) {
    pollfd entry{fd, events, 0};
    if (poll(&entry, 1, kPollMs) > 0) return true;
  }
  return false;
}

}  // namespace

bool FakeConnection::WaitReadable() {
  return WaitEvents(fd_, POLLIN, stopping_);
}

std::string FakeConnection::ReadRequest() {
  for (;;) {
    size_t end = pending_.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::string request = pending_.substr(0, end + 4);
      pending_.erase(0, end + 4);
      return request;
    }
    char buffer[4096];
    if (!WaitReadable()) return {};
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return {};
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

bool FakeConnection::ReadLine(std::string& line) {
  for (;;) {
    const size_t end = pending_.find("\r\n");
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      return true;
    }
    char buffer[4096];
    if (!WaitReadable()) return false;
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

bool FakeConnection::Send(const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t sent = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

bool FakeConnection::WaitForClose() {
  char buffer[4096];
  while (WaitReadable()) {
    if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return false;
}

void FakeConnection::Close() {
  shutdown(fd_, SHUT_RDWR);
}

std::function<void(FakeConnection&)> ReplyingOnce(std::string reply) {
  return [reply = std::move(reply)](FakeConnection& connection) {
    connection.ReadRequest();
    connection.Send(reply);
  };
}

FakeServer::FakeServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

FakeServer::~FakeServer() {
  stopping_ = true;
  thread_.join();
  for (std::thread& connection : connections_) connection.join();
  close(listener_);
}

std::string FakeServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeServer::Run() {
  while (!stopping_) {
    pollfd entry{listener_, POLLIN, 0};
    if (poll(&entry, 1, kPollMs) <= 0) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    connections_.emplace_back([this, fd] {
      FakeConnection connection(fd, stopping_);
      handler_(connection);
      close(fd);
    });
  }
}
