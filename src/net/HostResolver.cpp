#include "net/HostResolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/NetError.h"

namespace {

// How often a wait looks at the cancel flag.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

// Shared by the waiter and the lookup thread; the last one to let go frees the result.
struct TLookup {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  addrinfo* found = nullptr;
  ~TLookup() {
    if (found) freeaddrinfo(found);
  }
};

addrinfo Hints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  return hints;
}

}  // namespace

std::shared_ptr<const addrinfo> ResolveHost(const std::string& host, int port, int timeoutMs,
                                            const std::atomic<bool>& cancelled) {
  const std::string service = std::to_string(port);
  if (host.empty()) throw ENetError("host not found: " + host);
  // An address needs no name server: no thread for it.
  const addrinfo numeric = Hints(AI_NUMERICHOST);
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &numeric, &found) == 0)
    return std::shared_ptr<const addrinfo>(found, freeaddrinfo);

  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, host, service] {
    const addrinfo hints = Hints(0);
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &result) != 0) result = nullptr;
    std::lock_guard<std::mutex> guard(lookup->lock);
    lookup->found = result;
    lookup->done = true;
    lookup->finished.notify_all();
  }).detach();

  const auto deadline =
      timeoutMs > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)
                    : std::chrono::steady_clock::time_point::max();
  std::unique_lock<std::mutex> guard(lookup->lock);
  while (!lookup->done) {
    if (cancelled) throw EConnectionClosed();
    if (std::chrono::steady_clock::now() >= deadline)
      throw ENetError("host not found: " + host + " (no answer in time)");
    lookup->finished.wait_for(guard, kCancelCheck);
  }
  if (!lookup->found) throw ENetError("host not found: " + host);
  // The list lives as long as the lookup that owns it.
  return std::shared_ptr<const addrinfo>(lookup, lookup->found);
}
