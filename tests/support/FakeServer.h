#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One accepted connection of a FakeServer. Every wait gives up after 5 s or when the server
// stops, so a handler can never hang a test.
class FakeConnection {
 public:
  FakeConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // The request head up to and with its empty line; empty when the client closed first.
  std::string ReadRequest();
  // One line without its CR LF; false when the client closed first.
  bool ReadLine(std::string& line);
  // False when the client is gone.
  bool Send(const std::string& data);
  // The socket, for a handler that relays the connection elsewhere.
  int Descriptor() const { return fd_; }
  // True when the client closed its end.
  bool WaitForClose();
  // Ends the connection at once, before the handler returns.
  void Close();

 private:
  bool WaitReadable();

  int fd_;
  const std::atomic<bool>& stopping_;
  std::string pending_;
};

// A handler that reads one request and sends reply to it.
std::function<void(FakeConnection&)> ReplyingOnce(std::string reply);

// A TCP server on 127.0.0.1 that hands each accepted connection to the handler on a thread of
// its own; the connection closes when the handler returns.
class FakeServer {
 public:
  using Handler = std::function<void(FakeConnection&)>;

  explicit FakeServer(Handler handler);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  int Accepted() const { return accepted_; }

 private:
  void Run();

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
  std::vector<std::thread> connections_;
};
