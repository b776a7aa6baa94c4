// FTP control replies: a server on loopback sends the input and closes; the client logs in and
// asks a few things.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "net/FtpClient.h"
#include "net/NetError.h"

namespace {

// Binding with port 0 (left by the zeroed sockaddr_in) lets the kernel choose a free loopback
// port. getsockname then reads back the one it chose.
int ListenOnce(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  listen(fd, 4);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Plays a server that sends the whole input as its replies and ignores what the client says. Each
// wait is capped at 2000 ms, so a client that never connects or never closes cannot stop the run
// for longer.
void Serve(int listener, const uint8_t* data, size_t size) {
  pollfd waiting{listener, POLLIN, 0};
  if (poll(&waiting, 1, 2000) <= 0) return;
  const int control = accept(listener, nullptr, nullptr);
  if (control < 0) return;
  for (size_t done = 0; done < size;) {
    const ssize_t sent = send(control, data + done, size - done, MSG_NOSIGNAL);
    if (sent <= 0) break;
    done += static_cast<size_t>(sent);
  }
  // Closing only the sending side lets the client read the end of the replies while its commands
  // can still arrive.
  shutdown(control, SHUT_WR);
  char buffer[4096];
  pollfd reading{control, POLLIN, 0};
  // Reads and discards the client's commands until the client closes or stays quiet for 2000 ms;
  // only then is the connection closed.
  while (poll(&reading, 1, 2000) > 0 && recv(control, buffer, sizeof buffer, 0) > 0) {
  }
  close(control);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int port = 0;
  // A static initializer runs once, so every input reuses one listening socket and its port.
  static const int listener = ListenOnce(port);
  // `data` stays valid for the thread because the thread is joined before this function returns.
  std::thread server(Serve, listener, data, size);
  {
    // The client lives in this inner block, so it is destroyed before the server thread is joined.
    TFtpClient client;
    client.Host = "127.0.0.1";
    client.Port = port;
    client.User = "user";
    client.Password = "secret";
    client.ReadTimeout = 2000;
    try {
      // Each call may throw ENetError once the input runs out or a reply does not fit, and the
      // remaining calls are then skipped.
      client.Connect(true);
      client.Size("/file.bin");
      client.CanResume();
      client.ChangeDir("dir");
    } catch (const ENetError&) {
    }
  }
  server.join();
  return 0;
}
