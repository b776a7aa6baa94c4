#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/FtpClient.h"
#include "net/PooledConnection.h"

// A logged-in FTP connection waiting in the pool for the next file of its project, with where
// it stands, so that the next transfer changes directories only when it must.
class TPooledFtp : public TPooledConnection {
 public:
  std::unique_ptr<TFtpClient> Client;
  std::string Key;       // server, port and login: a connection serves only the same ones
  std::string LoginDir;  // where the login put it (PWD)
  std::vector<std::string> Directories;  // the CWD arguments from LoginDir to where it is

  bool IsOpen() override { return Client && Client->IsConnected(); }
  std::string PoolHost() const override { return Key; }
};
