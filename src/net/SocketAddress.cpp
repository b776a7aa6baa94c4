/*
 * Formats the local or peer address of a socket descriptor as numeric text, fetching it with
 * getsockname or getpeername and converting it with inet_ntop.
 */
#include "net/SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

std::string AddressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  // Any family other than AF_INET6 is read as IPv4; inet_ntop then rejects a family it does not
  // know, giving empty text.
  const void* raw =
      address.ss_family == AF_INET6
          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)
          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
  if (!inet_ntop(address.ss_family, raw, text, sizeof text)) return {};
  return text;
}

template <class TGetName>
std::string AddressOf(int fd, TGetName getName) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // A negative descriptor is never passed to the call and yields empty text.
  if (fd < 0 || getName(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressText(address);
}

}  // namespace

std::string LocalAddressOf(int fd) {
  return AddressOf(fd, getsockname);
}

std::string PeerAddressOf(int fd) {
  return AddressOf(fd, getpeername);
}
