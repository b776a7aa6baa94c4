#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "net/TlsSession.h"

// A blocking TCP client connection with time-outs on every wait, optionally carrying TLS. One
// thread owns it; any thread may call Shutdown() to make a blocked call of the owner fail at once.
class TTcpSocket {
 public:
  TTcpSocket() = default;
  ~TTcpSocket();
  TTcpSocket(const TTcpSocket&) = delete;
  TTcpSocket& operator=(const TTcpSocket&) = delete;

  // Closes an open connection first, then tries every address of host in turn. timeoutMs
  // applies to each address; 0 waits as long as the system does.
  void Connect(const std::string& host, int port, int timeoutMs);
  // Takes over a connected non-blocking descriptor (an accepted connection), closing an open one
  // first.
  void Adopt(int fd);
  // Runs the TLS handshake on the open connection; from then on Read and WriteAll carry TLS
  // until Close(). serverName is the host the connection was meant for. timeoutMs applies to
  // each wait of the handshake.
  void StartTls(const std::string& serverName, int timeoutMs);
  bool Secure() const { return tls_ != nullptr; }
  // Up to size bytes; 0 when the peer has closed. timeoutMs 0 waits forever.
  size_t Read(char* data, size_t size, int timeoutMs);
  void WriteAll(const char* data, size_t size, int timeoutMs);
  // Owner thread only.
  void Close();
  // Thread-safe: ends the connection for both directions; the descriptor stays until Close().
  void Shutdown();
  // False as well when the peer closed the connection while it was idle.
  bool IsOpen();
  // The numeric address of this end ("127.0.0.1", "::1"); empty when not connected.
  std::string LocalAddress();
  // The numeric address of the other end; empty when not connected.
  std::string PeerAddress();

 private:
  void ConnectTo(const struct addrinfo& address, int timeoutMs);
  size_t RawRead(char* data, size_t size, int timeoutMs);
  // What has arrived, up to size bytes, without waiting: 0 at the end of the stream, -1 when
  // nothing has arrived.
  ssize_t Receive(char* data, size_t size);
  void RawWriteAll(const char* data, size_t size, int timeoutMs);
  void ThrowIfShutDown() const;
  void ThrowIfClosed() const;

  std::mutex lock_;  // guards fd_ against Shutdown() from other threads
  int fd_ = -1;
  std::atomic<bool> shutDown_{false};
  std::unique_ptr<TTlsSession> tls_;
  int tlsTimeoutMs_ = 0;  // of the Read or WriteAll running through the TLS session
};
