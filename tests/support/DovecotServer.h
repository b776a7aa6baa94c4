#pragma once

#include <string>

#include "support/TempDir.h"

// The Dovecot of tests/servers/dovecot.sh, started into a fresh directory and stopped when the
// object goes. Pass MORVEX_TEST_SERVERS as serversDir. Users alice, bob and carol, each with the
// password "<user>-pw"; Port() is POP3 (with APOP unless `apop` is false), TlsPort() POP3 over
// implicit TLS trusted through CaFile().
class DovecotServer {
 public:
  explicit DovecotServer(const std::string& serversDir, bool apop = true);
  ~DovecotServer();
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  int Port() const { return port_; }
  int TlsPort() const { return tlsPort_; }
  std::string CaFile() const { return dir_ + "/ca.pem"; }

  // Puts a message (header lines, an empty line, the body; LF line ends) into the user's
  // mailbox, after every message delivered before.
  void Deliver(const std::string& user, const std::string& message);
  // How many messages the user's mailbox holds.
  int Count(const std::string& user) const;

 private:
  std::string Script(const std::string& command) const;

  TempDir temp_;
  std::string serversDir_;
  std::string dir_;
  int port_ = 0;
  int tlsPort_ = 0;
  int delivered_ = 0;
};
