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
  // The same content over TLS, trusted through CaFile().
  std::string SecureUrl(const std::string& path) const;
  // Over TLS with a self-signed certificate for 127.0.0.1.
  std::string SelfSignedUrl(const std::string& path) const;
  // The throw-away CA the TLS server's certificate comes from (PEM), for SSL_CERT_FILE.
  std::string CaFile() const { return dir_ + "/ca.pem"; }
  // The document root; files put under WwwDir() + "/files" are served at once.
  std::string WwwDir() const { return dir_ + "/www"; }
  // The access log as written so far: one line per finished request, with the connection
  // number ("conn=N"), the Range header (range="..."), the address and port the request came to
  // (host=127.0.0.2:PORT) and the Authorization header (auth="...", "-" when absent).
  std::string AccessLog() const;
  // Empties the access log (nginx appends, so later requests land in the emptied file).
  void ClearAccessLog() const;

 private:
  std::string Script(const std::string& command) const;

  TempDir temp_;
  std::string serversDir_;
  std::string dir_;
  int port_ = 0;
  int tlsPort_ = 0;
  int selfSignedPort_ = 0;
};
