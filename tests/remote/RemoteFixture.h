#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "core/XuXml.h"
#include "net/Base64.h"
#include "support/Process.h"
#include "support/TempDir.h"

// A real `morvex --headless` with its remote administration on a free loopback port, and a
// plain HTTP client that sends exactly the bytes it is given.
namespace remotetest {

using namespace std::chrono_literals;

// A port that binds now, below the kernel's range for outgoing connections (which could take
// one it handed out before Morvex listens on it) and above the range the server scripts use.
inline int FreePort() {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = 32000 + static_cast<int>(random() % 768);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (bound) return port;
  }
  return 0;
}

// A connected socket to 127.0.0.1:port from the loopback address `from` (every 127.x.y.z is
// one on Linux, so each stands for another client); -1 when refused.
inline int Connect(int port, const char* from = "127.0.0.1") {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from, &source.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline void SendAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server may refuse before reading everything
    done += static_cast<size_t>(n);
  }
}

// Everything the server sends until it closes (30 s at most).
inline std::string ReadAll(int fd) {
  std::string reply;
  char buffer[65536];
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
  }
  return reply;
}

// Sends the bytes and returns the whole answer; "" when the connection is refused.
inline std::string Exchange(int port, const std::string& bytes, const char* from = "127.0.0.1") {
  int fd = Connect(port, from);
  if (fd < 0) return {};
  SendAll(fd, bytes);
  std::string reply = ReadAll(fd);
  close(fd);
  return reply;
}

inline int Status(const std::string& reply) {
  return reply.size() > 12 && reply.compare(0, 5, "HTTP/") == 0 ? std::stoi(reply.substr(9, 3)) : 0;
}

inline std::string Body(const std::string& reply) {
  size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? "" : reply.substr(end + 4);
}

// The file of the directory with these bytes; "" when none has them yet.
inline std::string ArrivedAs(const std::string& directory, const std::string& bytes) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.is_regular_file() && ReadFileText(entry.path()) == bytes) return entry.path();
  }
  return {};
}

inline std::string Basic(const std::string& user, const std::string& password) {
  return "Basic " + Base64Encode(user + ":" + password);
}

class RemoteMorvex : public ::testing::Test {
 public:
  static constexpr const char* kPassword = "S3cret";

 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    port = FreePort();
  }
  void TearDown() override { Stop(); }

  // Stores the password as `morvex --set-remote-password` does; false when it refused.
  bool SetPassword(const std::string& password) {
    WriteFileText(dir.file("password"), password + "\n");
    ChildProcess set(MORVEX_BINARY, {"--home", home, "--set-remote-password"}, dir.file("set.out"),
                     dir.file("password"));
    return set.wait(20s) == 0;
  }

  // Sets option elements of the home's options.xml (seeded by a first start when missing).
  void SetOptions(const std::vector<std::pair<std::string, std::string>>& values) {
    if (!std::ifstream(home + "/options.xml")) {
      ChildProcess seed(MORVEX_BINARY, {"--home", home, "--once"});
      ASSERT_TRUE(seed.wait(20s).has_value());
    }
    TXuXml doc;
    doc.LoadFromFile(home + "/options.xml");
    for (const auto& [name, value] : values) {
      if (TXuXmlElem* elem = doc.Root().Elems().Find(name)) {
        elem->Value = value;
      } else {
        doc.Root().Elems().AddValue(name, value);
      }
    }
    doc.SaveToFile(home + "/options.xml");
  }

  // Starts Morvex with the server on `port` and waits until it listens (or says why not).
  void Start(bool expectListening = true) {
    SetOptions({{"RemoteEnable", "-1"},
                {"RemotePort", std::to_string(port)},
                {"DownloadDir", dir.path() + "/downloads"}});
    // A home's log grows across runs: only this run's lines count.
    logStart = Log().size();
    morvex = std::make_unique<ChildProcess>(MORVEX_BINARY,
                                            std::vector<std::string>{"--headless", "--home", home},
                                            dir.file("morvex.out"));
    if (expectListening) {
      // Answering, whatever the language of the log.
      ASSERT_TRUE(WaitFor(
          [&] {
            int fd = Connect(port);
            if (fd >= 0) close(fd);
            return fd >= 0;
          },
          30s))
          << Log();
      return;
    }
    ASSERT_TRUE(WaitFor(
        [&] { return LogHas("REMOTE: Server not started") || LogHas("REMOTE: Cannot listen"); },
        30s))
        << Log();
  }

  void Stop() {
    if (!morvex) return;
    morvex->signal(SIGTERM);
    EXPECT_EQ(morvex->wait(30s), 0) << Log() << ReadFileText(dir.file("morvex.out"));
    morvex.reset();
  }

  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  bool LogHas(const std::string& text) const {
    return Log().find(text, logStart) != std::string::npos;
  }

  // A request with the right login.
  std::string Get(const std::string& target, const std::string& extra = "",
                  const char* from = "127.0.0.1") {
    return Exchange(port,
                    "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nAuthorization: " + Basic("TurnOver", kPassword) + "\r\n" + extra +
                        "\r\n",
                    from);
  }
  std::string Post(const std::string& target, const std::string& body,
                   const std::string& extra = "") {
    return Exchange(port, "POST " + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nAuthorization: " + Basic("TurnOver", kPassword) +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body);
  }

  TempDir dir;
  std::string home = dir.path() + "/home";
  int port = 0;
  size_t logStart = 0;
  std::unique_ptr<ChildProcess> morvex;
};

}  // namespace remotetest
