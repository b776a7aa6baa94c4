#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

// The INN of tests/servers/inn.sh, started into a fresh directory and stopped when the object
// goes. Pass MORVEX_TEST_SERVERS as serversDir. Port() needs no login; AuthPort() answers 480
// until AUTHINFO with User()/Password(); TlsPort() is AuthPort() behind implicit TLS, trusted
// through CaFile(). Groups test.text, test.binaries, test.scan and test.empty exist.
class InnServer {
 public:
  explicit InnServer(const std::string& serversDir);
  ~InnServer();
  InnServer(const InnServer&) = delete;
  InnServer& operator=(const InnServer&) = delete;

  int Port() const { return port_; }
  int AuthPort() const { return authPort_; }
  int TlsPort() const { return tlsPort_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  std::string CaFile() const { return dir_ + "/ca.pem"; }

  // Posts an article whose body is these lines (dot-stuffed on the way) and returns its number
  // in the group; throws with the server's reply when refused. With messageId, the article
  // takes the id it holds (without brackets) or, when empty, gets one written there. `from` is
  // the poster's From field.
  int64_t Post(const std::string& group, const std::string& subject,
               const std::vector<std::string>& bodyLines, std::string* messageId = nullptr,
               const std::string& from = "Tester <tester@test.invalid>") const;
  // How many logins AuthPort() and TlsPort() have taken so far: one per connection that
  // authenticated.
  int Logins() const;
  // Creates another group.
  void NewGroup(const std::string& group) const;
  // Sends the commands on one plain connection and returns everything the server said,
  // greeting included, once it closed after "QUIT" (appended here).
  std::string Converse(const std::vector<std::string>& commands) const;

 private:
  std::string Script(const std::string& command) const;

  TempDir temp_;
  std::string serversDir_;
  std::string dir_;
  int port_ = 0;
  int authPort_ = 0;
  int tlsPort_ = 0;
  std::string user_;
  std::string password_;
};
