#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

// The vsftpd of tests/servers/vsftpd.sh, started into a fresh directory for one test and stopped
// when the object goes. Pass MORVEX_TEST_SERVERS as serversDir; a rate above 0 caps every
// transfer at that many bytes per second. Without `jailed` the local user sees the whole file
// system, its login starting in HomeDir().
class FtpServer {
 public:
  explicit FtpServer(const std::string& serversDir, int64_t rate = 0, bool jailed = true);
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  int Port() const { return port_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  // path starts with "/". Anonymous URLs serve AnonDir(), the user's serve HomeDir().
  std::string Url(const std::string& path) const;
  std::string UserUrl(const std::string& path) const;
  // Files put here are served at once; they must be readable by everyone.
  std::string AnonDir() const { return dir_ + "/anon"; }
  std::string HomeDir() const { return dir_ + "/home"; }
  // Every command the server received so far, one line each ("FTP command: ... "REST 100"").
  std::string Log() const;
  // The REST offsets the server received, in order.
  std::vector<int64_t> RestOffsets() const;

 private:
  std::string Script(const std::string& command) const;

  TempDir temp_;
  std::string serversDir_;
  std::string dir_;
  int64_t rate_;
  bool jailed_;
  int port_ = 0;
  std::string user_;
  std::string password_;
};
