#pragma once

#include <atomic>
#include <mutex>
#include <string>

// The listening socket of an active-mode data connection: the server connects to it after PORT.
// One thread owns it; Shutdown() may come from any thread and makes a waiting Accept() fail, until
// the next Listen().
class TFtpDataListener {
 public:
  TFtpDataListener() = default;
  ~TFtpDataListener();
  TFtpDataListener(const TFtpDataListener&) = delete;
  TFtpDataListener& operator=(const TFtpDataListener&) = delete;

  // Listens on a port the system picks at the numeric address; returns the port.
  int Listen(const std::string& address);
  // The accepted connection from peer (a numeric address) as a non-blocking descriptor the caller
  // owns; connections from elsewhere are closed unheard. timeoutMs 0 waits forever. Closes the
  // listening socket either way.
  int Accept(int timeoutMs, const std::string& peer);
  void Close();
  // Thread-safe.
  void Shutdown();

 private:
  std::mutex lock_;  // guards fd_ against Shutdown() from other threads
  int fd_ = -1;
  std::atomic<bool> shutDown_{false};
};
