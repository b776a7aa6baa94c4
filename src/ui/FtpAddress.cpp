/*
 * Splits a typed FTP address into its parts. It also converts between URL paths, which start in
 * the login directory, and absolute server directories.
 */
#include "ui/FtpAddress.h"

#include "core/StrUtils.h"
#include "core/TextVars.h"

namespace {

constexpr const char* kScheme = "ftp://";
constexpr size_t kSchemeLength = 6;

bool IsNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

TFtpAddress TFtpAddress::Parse(const std::string& address) {
  TFtpAddress parsed;
  std::string rest = address;
  // The scheme is dropped when present; text without it is parsed the same way.
  if (StartsWithNoCase(rest, kScheme)) rest = rest.substr(kSchemeLength);
  const size_t slash = rest.find('/');
  std::string hostText = rest.substr(0, slash);
  if (slash != std::string::npos) parsed.Dir = rest.substr(slash);
  // Dir starts with the "/" at which the path was cut, so back() always has a character; "/pub"
  // becomes "/pub/".
  if (parsed.Dir.back() != '/') parsed.Dir += '/';

  // Example: "u:p@ss@host:2121/pub" gives login "u", password "p@ss", host "host", port 2121 and
  // Dir "/pub/".
  const size_t at = hostText.rfind('@');
  if (at != std::string::npos) {
    std::string login = hostText.substr(0, at);
    hostText = hostText.substr(at + 1);
    // The first colon splits login from password, so the password may hold colons.
    const size_t colon = login.find(':');
    if (colon != std::string::npos) {
      parsed.HasPassword = true;
      parsed.Password = login.substr(colon + 1);
      login.resize(colon);
    }
    parsed.HasLogin = true;
    parsed.Login = login;
  }
  const size_t colon = hostText.find(':');
  parsed.Host = hostText.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = hostText.substr(colon + 1);
    // At most five digits reach stoi, so it cannot overflow. A value of 0 or above 65535, such as
    // 99999, leaves the port at 21.
    const int number = IsNumber(port) ? std::stoi(port) : 0;
    if (number >= 1 && number <= 65535) parsed.Port = number;
  }
  return parsed;
}

std::string TFtpAddress::Location(const std::string& login, const std::string& host, int port,
                                  const std::string& dir) {
  std::string location = kScheme;
  if (!login.empty() && login != "anonymous") location += login + "@";
  location += host;
  if (port != 21) location += ":" + std::to_string(port);
  return location + dir;
}

std::string TFtpAddress::ServerDir(const std::string& urlDir, const std::string& loginDir) {
  std::string dir;
  if (StartsWithNoCase(urlDir, "/%2F")) {
    // Example: "/%2Fetc/" gives "/etc/". Otherwise "/pub/" with login directory "/home/u" gives
    // "/home/u/pub/".
    dir = "/" + urlDir.substr(4);
  } else {
    dir = loginDir;
    if (dir.empty() || dir.back() != '/') dir += '/';
    dir += urlDir.substr(1);
  }
  if (dir.back() != '/') dir += '/';
  return ReplaceVar(dir, "%20", " ");
}

std::string TFtpAddress::UrlDir(const std::string& serverDir, const std::string& loginDir) {
  std::string base = loginDir;
  if (base.empty() || base.back() != '/') base += '/';
  // Example with login directory "/home/u": "/home/u/pub/" gives "/pub/", and "/etc/" gives
  // "/%2Fetc/".
  if (serverDir.compare(0, base.size(), base) == 0) return "/" + serverDir.substr(base.size());
  return "/%2F" + serverDir.substr(1);
}

std::string TFtpAddress::ParentDir(const std::string& serverDir) {
  if (serverDir.size() <= 1) return "/";
  // Searching from size-2 skips the trailing slash: "/a/b/" is cut after index 2, giving "/a/".
  const size_t slash = serverDir.rfind('/', serverDir.size() - 2);
  return serverDir.substr(0, slash + 1);
}
