#pragma once

#include <string>

// An address typed into the FTP explorer: "[ftp://][login[:password]@]host[:port][/dir]".
struct TFtpAddress {
  std::string Host;
  int Port = 21;
  bool HasLogin = false;
  std::string Login;
  bool HasPassword = false;
  std::string Password;
  std::string Dir = "/";  // the URL's path: starts and ends with "/"

  // The login goes up to the last "@" of the host text, so a password may hold one.
  static TFtpAddress Parse(const std::string& address);

  // "ftp://[login@]host[:port]" + dir: what the window shows, never with the password.
  static std::string Location(const std::string& login, const std::string& host, int port,
                              const std::string& dir);
  // URL paths start in the login directory; "/%2F" leads to the root (RFC 1738). Server
  // directories are absolute and end with "/".
  static std::string ServerDir(const std::string& urlDir, const std::string& loginDir);
  static std::string UrlDir(const std::string& serverDir, const std::string& loginDir);
  // The parent of a server directory; the root stays itself.
  static std::string ParentDir(const std::string& serverDir);
};
