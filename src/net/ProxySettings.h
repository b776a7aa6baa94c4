#pragma once

#include <string>

struct THttpProxySettings {
  std::string host;
  int port = -1;
  std::string user;
  std::string pass;
  bool sendAuth = false;  // send the proxy credentials with the first request
};

struct TFtpProxySettings {
  std::string host;
  int port = -1;
  std::string user;
  std::string pass;
  int type = -1;  // login method 0 to 4; -1: no proxy
};
