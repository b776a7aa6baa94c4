#pragma once

#include <string>

#include "support/TempDir.h"

// The nginx of tests/servers/nginx.sh, started into a fresh directory for one test and stopped
// when the object goes. Pass MORVEX_TEST_SERVERS as serversDir.
class NginxServer {
 public:
  explicit NginxServer(const std::string& serversDir);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  int Port() const { return port_; }
  // path starts with "/".
  std::string Url(const std::string& path) const;
  // The document root; files put under WwwDir() + "/files" are served at once.
  std::string WwwDir() const { return dir_ + "/www"; }
  // The access log as written so far: one line per finished request, with the connection
  // number ("conn=N") and the Range header (range="...").
  std::string AccessLog() const;
  // Empties the access log (nginx appends, so later requests land in the emptied file).
  void ClearAccessLog() const;

 private:
  std::string Script(const std::string& command) const;

  TempDir temp_;
  std::string serversDir_;
  std::string dir_;
  int port_ = 0;
};
