#include <array>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "remote/RemoteFixture.h"

namespace {

using namespace remotetest;

// Threads of a process, from /proc.
int ThreadCount(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// One malformed request of the kind `n` picks, and whether to close before the answer.
std::pair<std::string, bool> Malformed(std::mt19937& random, int n) {
  auto bytes = [&](size_t count) {
    std::string text(count, '\0');
    for (char& c : text) c = static_cast<char>(random());
    return text;
  };
  const std::string auth = "Authorization: " + Basic("TurnOver", RemoteMorvex::kPassword) + "\r\n";
  switch (n % 10) {
    case 0:
      return {bytes(random() % 2000), false};
    case 1:
      return {"GET " + bytes(random() % 100) + " HTTP/1.1\r\n\r\n", false};
    case 2:
      return {"GET / HTTP/1.1\r\n" + bytes(random() % 300) + "\r\n\r\n", false};
    case 3:
      return {"GET / HTTP/1.1\r\nContent-Length: 50000\r\n" + auth + "\r\nshort", true};
    case 4:
      return {"POST /?a=1 HTTP/1.1\r\n" + auth + "Content-Length: " +
                  std::to_string(random() % 200000) + "\r\n\r\n" + bytes(random() % 100),
              true};
    case 5:
      return {"GET /" + std::string(random() % 20000, 'a') + " HTTP/1.1\r\n\r\n", false};
    case 6: {
      std::string fields;
      for (unsigned i = random() % 200; i > 0; --i) fields += "X: y\r\n";
      return {"GET / HTTP/1.1\r\n" + fields + std::string(random() % 3, ':') + "\r\n\r\n", false};
    }
    case 7:
      return {"GET /%" + bytes(2) + "/../%00 HTTP/1.1\r\n" + auth + "\r\n", false};
    case 8:
      // Bad Base64: a failed login, slowing its address down; kept rare.
      if (random() % 20 == 0) {
        return {"GET / HTTP/1.1\r\nAuthorization: Basic " + bytes(random() % 40) + "\r\n\r\n",
                false};
      }
      return {"GET / HTTP/1.1\r\nAuthorization: Digest x\r\n\r\n", false};
    default:
      return {"GET / HTTP/1.1\r\n" + auth, true};  // an early close
  }
}

TEST_F(RemoteMorvex, TenThousandMalformedRequestsLeaveItAnswering) {
  ASSERT_TRUE(SetPassword(kPassword));
  Start();
  ASSERT_EQ(Status(Get("/")), 200);
  const int threadsBefore = ThreadCount(morvex->pid());
  ASSERT_GT(threadsBefore, 0);

  constexpr int kRequests = 10000;
  constexpr int kClients = 16;
  std::atomic<int> next{0};
  std::array<std::atomic<int>, 600> statuses{};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      std::mt19937 random(static_cast<unsigned>(c) * 7919u + 1u);
      for (int n = next++; n < kRequests; n = next++) {
        auto [bytes, closeEarly] = Malformed(random, n);
        int fd = Connect(port);
        if (fd < 0) continue;
        SendAll(fd, bytes);
        if (closeEarly) {
          close(fd);
          continue;
        }
        shutdown(fd, SHUT_WR);
        ++statuses[static_cast<size_t>(Status(ReadAll(fd)))];
        close(fd);
      }
    });
  }
  for (auto& client : clients) client.join();

  // The refusals the requests were made for were all met.
  for (int status : {400, 401, 404, 414, 431}) EXPECT_GT(statuses[status], 0) << status;
  // From an address that guessed no password: the guesses above slow only their own.
  EXPECT_EQ(Status(Get("/", "", "127.0.0.9")), 200) << Log();
  // Every connection thread has ended (a thread of the start-up may have ended too).
  EXPECT_TRUE(WaitFor([&] { return ThreadCount(morvex->pid()) <= threadsBefore; }, 30s))
      << ThreadCount(morvex->pid()) << " threads, " << threadsBefore << " before";
}

}  // namespace
