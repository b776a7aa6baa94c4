/*
 * Reads the display variables from the environment and makes a real connection to the Wayland
 * socket, then to the X server. Each socket is closed at once; only whether connect succeeds
 * matters.
 */
#include "platform/DisplayProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool ConnectUnix(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Leaves room for the leading zero of an abstract name or the terminating zero of a path.
  if (path.size() + 1 >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path + (abstract ? 1 : 0), path.data(), path.size());
  const socklen_t size =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), size) == 0;
  close(fd);
  return ok;
}

bool ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      // Each address gets at most two seconds, and the first one that connects ends the loop.
      ok = poll(&p, 1, 2000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
           error == 0;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

// ":N", ":N.S", "unix:N" (local socket) or "host:N" (TCP port 6000 + N).
bool X11Reachable(const std::string& display) {
  const auto colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  // find returns npos when there is no screen part, so the length wraps and substr takes the rest.
  // For example, ":0.1" gives "0" and "host:12" gives "12".
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + number;
    // The abstract socket is tried first, then the file under /tmp.
    return ConnectUnix(path, true) || ConnectUnix(path, false);
  }
  return ConnectTcp(host, 6000 + std::atoi(number.c_str()));
}

bool WaylandReachable(const std::string& display) {
  // The caller passes a non-empty name. An absolute name is the socket path itself; any other is
  // relative to XDG_RUNTIME_DIR.
  if (display.front() == '/') return ConnectUnix(display, false);
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  return !runtime.empty() && ConnectUnix(runtime + "/" + display, false);
}

}  // namespace

bool DisplayReachable() {
  const std::string platform = Env("QT_QPA_PLATFORM");
  // Any other platform, such as "offscreen", needs no server. "xcb" and "wayland-egl" go on to the
  // checks below.
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) {
    return true;
  }
  const std::string wayland = Env("WAYLAND_DISPLAY");
  if (!wayland.empty() && WaylandReachable(wayland)) return true;
  const std::string x11 = Env("DISPLAY");
  return !x11.empty() && X11Reachable(x11);
}

}  // namespace platform
