#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A scripted FTP server on a loopback address for replies real servers rarely give. It greets
// with 220, answers PASV, EPSV, PORT, EPRT and QUIT itself and every other command through the
// script. Connections are served one after the other; every wait gives up after 5 s or when the
// server stops, so a script can never hang a test.
class FtpFakeServer {
 public:
  struct Answer {
    Answer(std::string text = "") : reply(std::move(text)) {}
    // A reply that opens a data connection, which carries `bytes`, and the reply after it.
    static Answer Transfer(std::string text, std::string bytes, std::string after,
                           bool stalled = false) {
      Answer answer(std::move(text));
      answer.transfer = true;
      answer.data = std::move(bytes);
      answer.afterData = std::move(after);
      answer.stall = stalled;
      return answer;
    }

    std::string reply;      // sent at once, whole lines with CR LF
    bool transfer = false;  // then a data connection carries `data`
    std::string data;
    bool stall = false;     // keep the data connection open after `data` until the client ends
    std::string afterData;  // sent once the data connection is closed
    long repeat = 1;        // `data` goes this many times, or until the client stops reading
  };
  using Script = std::function<Answer(const std::string& command)>;

  explicit FtpFakeServer(Script script, std::string address = "127.0.0.1",
                         std::string greeting = "220 fake FTP ready\r\n")
      : script_(std::move(script)), address_(std::move(address)), greeting_(std::move(greeting)) {
    listener_ = Listen(port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~FtpFakeServer() {
    stopping_ = true;
    thread_.join();
    close(listener_);
  }
  FtpFakeServer(const FtpFakeServer&) = delete;
  FtpFakeServer& operator=(const FtpFakeServer&) = delete;

  int Port() const { return port_; }
  int Accepted() const { return accepted_; }
  // Before the first connection: the address PASV replies name instead of the server's own.
  void NameInPassiveReplies(std::string address) { passiveName_ = std::move(address); }
  // Before the first connection: active-mode data connections come from this local address.
  void ConnectActiveFrom(std::string address) { activeSource_ = std::move(address); }
  std::vector<std::string> Commands() const {
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
  }

 private:
  static constexpr auto kPatience = std::chrono::seconds(5);

  bool Wait(int fd, short events) const {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
      pollfd entry{fd, events, 0};
      if (poll(&entry, 1, 20) > 0) return true;
    }
    return false;
  }

  bool V6() const { return address_.find(':') != std::string::npos; }

  int Listen(int& port) const {
    sockaddr_storage storage{};
    socklen_t length;
    if (V6()) {
      auto& a = reinterpret_cast<sockaddr_in6&>(storage);
      a.sin6_family = AF_INET6;
      inet_pton(AF_INET6, address_.c_str(), &a.sin6_addr);
      length = sizeof a;
    } else {
      auto& a = reinterpret_cast<sockaddr_in&>(storage);
      a.sin_family = AF_INET;
      inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
      length = sizeof a;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto* raw = reinterpret_cast<sockaddr*>(&storage);
    if (fd < 0 || bind(fd, raw, length) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, raw, &length) != 0)
      throw std::runtime_error("cannot listen on " + address_);
    port = ntohs(V6() ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                      : reinterpret_cast<sockaddr_in&>(storage).sin_port);
    return fd;
  }

  int Accept(int listener) const {
    if (!Wait(listener, POLLIN)) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }

  static bool Send(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t sent = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      done += static_cast<size_t>(sent);
    }
    return true;
  }

  // A command line without its line end; empty when the client closed or went quiet.
  std::string ReadLine(int fd, std::string& pending) const {
    for (;;) {
      const size_t end = pending.find("\r\n");
      if (end != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        return line;
      }
      char buffer[1024];
      if (!Wait(fd, POLLIN)) return {};
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return {};
      pending.append(buffer, static_cast<size_t>(got));
    }
  }

  int ConnectTo(const std::string& host, int port) const {
    sockaddr_storage storage{};
    socklen_t length;
    if (host.find(':') != std::string::npos) {
      auto& a = reinterpret_cast<sockaddr_in6&>(storage);
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
      length = sizeof a;
    } else {
      auto& a = reinterpret_cast<sockaddr_in&>(storage);
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET, host.c_str(), &a.sin_addr);
      length = sizeof a;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !activeSource_.empty()) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      inet_pton(AF_INET, activeSource_.c_str(), &source.sin_addr);
      bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
    }
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
  }

  void Transfer(int control, const Answer& answer) {
    int data = -1;
    if (passive_ >= 0) {
      data = Accept(passive_);
      close(passive_);
      passive_ = -1;
    } else if (activePort_ > 0) {
      data = ConnectTo(activeHost_, activePort_);
      activePort_ = 0;
    }
    if (data >= 0) {
      for (long i = 0; i < answer.repeat && Send(data, answer.data); ++i) {
      }
      if (answer.stall) {
        char byte;
        while (Wait(data, POLLIN) && recv(data, &byte, 1, 0) > 0) {
        }
      }
      close(data);
    }
    Send(control, answer.afterData);
  }

  void Serve(int control) {
    Send(control, greeting_);
    std::string pending;
    for (;;) {
      const std::string line = ReadLine(control, pending);
      if (line.empty()) return;
      {
        std::lock_guard<std::mutex> guard(lock_);
        commands_.push_back(line);
      }
      const std::string verb = line.substr(0, line.find(' '));
      if (verb == "QUIT") {
        Send(control, "221 bye\r\n");
        return;
      }
      if (verb == "PASV" || verb == "EPSV") {
        int port = 0;
        if (passive_ >= 0) close(passive_);
        passive_ = Listen(port);
        if (verb == "EPSV") {
          Send(control,
               "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)\r\n");
        } else {
          std::string host = passiveName_.empty() ? address_ : passiveName_;
          for (char& c : host)
            if (c == '.') c = ',';
          Send(control, "227 Entering Passive Mode (" + host + "," + std::to_string(port / 256) +
                            "," + std::to_string(port % 256) + ").\r\n");
        }
        continue;
      }
      if (verb == "PORT" || verb == "EPRT") {
        std::string argument = line.substr(5);
        if (verb == "PORT") {
          int parts[6] = {};
          std::sscanf(argument.c_str(), "%d,%d,%d,%d,%d,%d", &parts[0], &parts[1], &parts[2],
                      &parts[3], &parts[4], &parts[5]);
          activeHost_ = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                        std::to_string(parts[2]) + "." + std::to_string(parts[3]);
          activePort_ = parts[4] * 256 + parts[5];
        } else {  // |2|address|port|
          const size_t a = argument.find('|', 1), b = argument.find('|', a + 1);
          activeHost_ = argument.substr(a + 1, b - a - 1);
          activePort_ = std::stoi(argument.substr(b + 1));
        }
        Send(control, "200 " + verb + " command successful\r\n");
        continue;
      }
      const Answer answer = script_(line);
      Send(control, answer.reply);
      if (answer.transfer) Transfer(control, answer);
    }
  }

  void Run() {
    while (!stopping_) {
      pollfd entry{listener_, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      const int control = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (control < 0) continue;
      ++accepted_;
      Serve(control);
      close(control);
      if (passive_ >= 0) close(passive_);
      passive_ = -1;
    }
  }

  Script script_;
  std::string address_;
  std::string greeting_;
  int listener_ = -1;
  int port_ = 0;
  int passive_ = -1;
  std::string activeHost_;
  int activePort_ = 0;
  std::string passiveName_;
  std::string activeSource_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::thread thread_;
};
