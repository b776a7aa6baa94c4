#pragma once

#include <string>

// The address texts of FTP data connections: the replies to PASV and EPSV, and the arguments of
// PORT and EPRT.
class TFtpDataAddress {
 public:
  // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the six numbers, found anywhere in the text.
  static bool ParsePasv(const std::string& text, std::string& host, int& port);
  // "229 Entering Extended Passive Mode (|||port|)".
  static bool ParseEpsv(const std::string& text, int& port);
  // "PORT h1,h2,h3,h4,p1,p2" for an IPv4 address, "EPRT |2|address|port|" for IPv6.
  static std::string PortCommand(const std::string& address, int port);
};
