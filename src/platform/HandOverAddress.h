#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace platform {

// The socket address of a hand-over socket path. A path too long for sockaddr_un becomes a
// Linux abstract socket named after a hash of the path, so server and client still agree.
class HandOverAddress {
 public:
  explicit HandOverAddress(const std::string& socketPath);

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return size_; }
  bool isAbstract() const { return abstract_; }

 private:
  sockaddr_un address_{};
  socklen_t size_ = 0;
  bool abstract_ = false;
};

}  // namespace platform
