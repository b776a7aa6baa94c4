#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "remote/HttpRequest.h"
#include "remote/HttpResponse.h"

namespace remote {

// The listening socket of the remote administration and its connection threads: one thread
// accepts, one thread per connection reads one request within the limits of RemoteLimits.h,
// has it answered by the handler and closes. Refusals (400, 408, 413, 414, 431, 501, 503, 505)
// never reach the handler. One address holds at most kMaxConnectionsPerPeer of the
// kMaxConnections, and a connection must send its request head within kHeadTime.
class TRemoteListener {
 public:
  // Called on a connection thread; `stop` is requested when the listener stops.
  using THandler = std::function<THttpResponse(const THttpRequest& request, const std::string& peer,
                                               std::stop_token stop)>;

  explicit TRemoteListener(THandler handler);
  ~TRemoteListener();
  TRemoteListener(const TRemoteListener&) = delete;
  TRemoteListener& operator=(const TRemoteListener&) = delete;

  // Listens on every address (IPv6 and IPv4) on the port (0: any free one). Throws
  // std::system_error with the system's reason.
  void Start(int port);
  // Stops accepting, cuts every connection and waits for their threads. A handler waiting for
  // the main thread is cancelled, so this may run on the main thread.
  void Stop();
  int Port() const { return port_; }

 private:
  struct TConnection {
    int fd = -1;
    std::string peer;
    std::atomic<bool> done{false};
    std::jthread thread;
  };

  void Accept(std::stop_token stop);
  // Under mutex_: whether one more connection from the peer stays within the limits.
  bool Admits(const std::string& peer) const;
  void Serve(TConnection& connection, std::string peer, std::stop_token stop);
  // Joins and closes the connections whose threads have ended; with `all`, every one.
  void Reap(bool all);

  THandler handler_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::jthread acceptor_;
  std::mutex mutex_;  // guards connections_
  std::list<std::unique_ptr<TConnection>> connections_;
};

}  // namespace remote
