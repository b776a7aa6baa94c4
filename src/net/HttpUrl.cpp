/*
 * Splits URLs into scheme, user info, host, port and request target, and resolves references
 * against a base URL. Resolve parses the base, rebuilds its origin and merges relative paths
 * through RemoveDotSegments. NamesScheme decides whether the text before a colon is a scheme or a
 * port. An invalid or out-of-range port is kept as -1 rather than rejected here.
 */
#include "net/HttpUrl.h"

#include <cctype>
#include <vector>

#include "core/StrUtils.h"

namespace {

int ParsePort(const std::string& text, int defaultPort) {
  if (text.empty()) return defaultPort;
  // More than five digits is out of range anyway, and this cap keeps the sum from overflowing; "0"
  // and "65536" also give -1.
  if (text.size() > 5) return -1;
  int port = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : -1;
}

// RFC 3986 scheme: a letter, then letters, digits, "+", "-" or ".", ended by ":" before any
// "/", "?" or "#".
bool HasScheme(const std::string& reference) {
  size_t colon = reference.find(':');
  if (colon == 0 || colon == std::string::npos) return false;
  if (!std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(reference[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// "host:8080/f" names a port, not a scheme "host".
bool StartsWithPort(const std::string& url) {
  size_t colon = url.find(':');
  size_t end = url.find_first_of("/?#", colon);
  if (end == std::string::npos) end = url.size();
  // True when only digits stand between the colon and the next "/", "?", "#" or the end:
  // "host:8080/f" is, "mailto:a@b" is not.
  return end > colon + 1 && url.find_first_not_of("0123456789", colon + 1) >= end;
}

}  // namespace

THttpUrl THttpUrl::Parse(const std::string& url) {
  THttpUrl result;
  std::string rest = url;
  // Every scheme counts, with or without "//" ("mailto:a@b"), so the client can refuse it.
  if (NamesScheme(url)) {
    size_t colon = url.find(':');
    result.Scheme = LowerCase(url.substr(0, colon));
    rest = url.substr(colon + 1);
    if (rest.starts_with("//")) rest.erase(0, 2);
  }
  size_t authorityEnd = rest.find_first_of("/?#");
  if (authorityEnd == std::string::npos) authorityEnd = rest.size();
  result.Authority = rest.substr(0, authorityEnd);

  std::string hostPort = result.Authority;
  // The last "@" separates user info from the host, so an "@" inside the user info stays with it.
  size_t at = hostPort.rfind('@');
  if (at != std::string::npos) {
    std::string userInfo = hostPort.substr(0, at);
    hostPort.erase(0, at + 1);
    size_t colon = userInfo.find(':');
    result.User = PercentDecode(userInfo.substr(0, colon));
    if (colon != std::string::npos) result.Password = PercentDecode(userInfo.substr(colon + 1));
  }
  std::string portText;
  // A bracketed IPv6 literal: its colons belong to the host, and a port can only follow "]:".
  if (!hostPort.empty() && hostPort[0] == '[') {
    size_t close = hostPort.find(']');
    result.Host = hostPort.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < hostPort.size() && hostPort[close + 1] == ':')
      portText = hostPort.substr(close + 2);
  } else {
    size_t colon = hostPort.rfind(':');
    result.Host = hostPort.substr(0, colon);
    if (colon != std::string::npos) portText = hostPort.substr(colon + 1);
  }
  result.Port = ParsePort(portText, DefaultPort(result.Scheme));

  std::string target = rest.substr(authorityEnd);
  target = target.substr(0, target.find('#'));
  if (target.empty() || target[0] == '?') target.insert(0, "/");
  result.Target.clear();
  // A blank would end the request target early.
  for (char c : target) result.Target += c == ' ' ? std::string("%20") : std::string(1, c);
  return result;
}

std::string THttpUrl::RemoveDotSegments(const std::string& path) {
  std::vector<std::string> kept;
  size_t start = 1;  // paths here always begin with "/"
  bool trailingSlash = false;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    // Only a final "." or ".." leaves the result ending in "/": "/a/b/.." gives "/a/" while
    // "/a/b/../c" gives "/a/c"; a ".." at the root is dropped.
    trailingSlash = segment == "." || segment == "..";
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& segment : kept) result += "/" + segment;
  if (trailingSlash || result.empty()) result += "/";
  return result;
}

bool THttpUrl::NamesScheme(const std::string& text) {
  return HasScheme(text) && !StartsWithPort(text);
}

bool THttpUrl::IsWeb(const std::string& url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

std::string THttpUrl::Resolve(const std::string& base, const std::string& reference) {
  if (HasScheme(reference)) return reference;
  THttpUrl from = Parse(base);
  std::string origin = from.Scheme + "://" + from.Authority;
  // A network-path reference keeps only the base's scheme.
  if (reference.rfind("//", 0) == 0) return from.Scheme + ":" + reference;
  // An empty or fragment-only reference gives the base without its fragment.
  if (reference.empty() || reference[0] == '#') return origin + from.Target;
  if (reference[0] == '?') return origin + from.Path() + reference;

  size_t pathEnd = reference.find_first_of("?#");
  if (pathEnd == std::string::npos) pathEnd = reference.size();
  std::string path = reference.substr(0, pathEnd);
  if (path[0] != '/') {
    std::string basePath = from.Path();
    // A relative path is appended after the base path's last "/" and then cleaned: with a base
    // path of "/a/b.html", "c/../d.png" becomes "/a/d.png".
    path = basePath.substr(0, basePath.rfind('/') + 1) + path;
  }
  return origin + RemoveDotSegments(path) + reference.substr(pathEnd);
}

std::string THttpUrl::JoinHostPort(const std::string& host, int port, int defaultPort) {
  // A host with a colon is an IPv6 literal and needs brackets before a port can follow.
  std::string result = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != defaultPort) result += ":" + std::to_string(port);
  return result;
}

int THttpUrl::DefaultPort(const std::string& scheme) {
  if (scheme == "https") return 443;
  if (scheme == "ftp") return 21;
  // Any other scheme falls back to 80.
  return 80;
}

std::string THttpUrl::Origin() const {
  return LowerCase(Scheme + "://" + JoinHostPort(Host, Port, 0));
}
