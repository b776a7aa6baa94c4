#include "net/HostResolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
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
  int error = 0;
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

// RFC 6761, 6.4: a name under "invalid" never exists, whatever a name server would say.
bool ReservedInvalid(const std::string& host) {
  std::string name = host;
  if (!name.empty() && name.back() == '.') name.pop_back();
  constexpr std::string_view kInvalid = "invalid";
  if (name.size() < kInvalid.size()) return false;
  const std::string_view tail = std::string_view(name).substr(name.size() - kInvalid.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kInvalid[i]) return false;
  }
  return name.size() == kInvalid.size() || name[name.size() - kInvalid.size() - 1] == '.';
}

// A name that does not exist fails for good; a resolver that does not answer may come back.
[[noreturn]] void ThrowLookupError(const std::string& host, int error) {
  switch (error) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
      throw ENameNotFound("name not found: " + host);
    case EAI_AGAIN:
    case EAI_FAIL:
      throw EResolverSilent("no name server answered for " + host + " (" + gai_strerror(error) +
                            ")");
    default:
      throw ENetError("host not found: " + host + " (" + gai_strerror(error) + ")");
  }
}

}  // namespace

std::shared_ptr<const addrinfo> ResolveHost(const std::string& host, int port, int timeoutMs,
                                            const std::atomic<bool>& cancelled) {
  const std::string service = std::to_string(port);
  if (host.empty()) throw ENameNotFound("name not found: (no host)");
  // An address needs no name server: no thread for it.
  const addrinfo numeric = Hints(AI_NUMERICHOST);
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &numeric, &found) == 0)
    return std::shared_ptr<const addrinfo>(found, freeaddrinfo);
  if (ReservedInvalid(host)) throw ENameNotFound("name not found: " + host);

  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, host, service] {
    const addrinfo hints = Hints(0);
    addrinfo* result = nullptr;
    const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
    if (error != 0) result = nullptr;
    std::lock_guard<std::mutex> guard(lookup->lock);
    lookup->error = error;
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
      throw EResolverSilent("no name server answered for " + host + " in time");
    lookup->finished.wait_for(guard, kCancelCheck);
  }
  if (!lookup->found) ThrowLookupError(host, lookup->error != 0 ? lookup->error : EAI_NONAME);
  // The list lives as long as the lookup that owns it.
  return std::shared_ptr<const addrinfo>(lookup, lookup->found);
}
