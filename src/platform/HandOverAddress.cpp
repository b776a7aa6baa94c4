#include "platform/HandOverAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// FNV-1a: stable across builds and machines, which std::hash does not promise.
uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

HandOverAddress::HandOverAddress(const std::string& socketPath) {
  address_.sun_family = AF_UNIX;
  size_t room = sizeof(address_.sun_path);
  if (socketPath.size() < room) {
    std::memcpy(address_.sun_path, socketPath.c_str(), socketPath.size() + 1);
    size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size() + 1);
    return;
  }
  abstract_ = true;
  // An abstract name starts with a zero byte and is exactly as long as the length says.
  char name[64];
  int length = std::snprintf(name, sizeof(name), "morvex-%016llx",
                             static_cast<unsigned long long>(Fnv1a(socketPath)));
  address_.sun_path[0] = '\0';
  std::memcpy(address_.sun_path + 1, name, static_cast<size_t>(length));
  size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

}  // namespace platform
