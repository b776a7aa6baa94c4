#pragma once

#include <string>

// The parts of a URL an HTTP request needs. Parsing never fails: odd input gives odd parts, and
// the client checks the scheme, host and port before it connects.
struct THttpUrl {
  std::string Scheme = "http";  // lower case; a URL without a scheme counts as http
  std::string Authority;        // as written: user:password@host:port
  std::string User;
  std::string Password;
  std::string Host;          // without the brackets of an IPv6 literal
  int Port = 80;             // the scheme's own when absent; -1 when not a number from 1 to 65535
  std::string Target = "/";  // path, document and parameters, without the fragment

  static THttpUrl Parse(const std::string& url);
  // An "http://" or "https://" URL (any letter case).
  static bool IsWeb(const std::string& url);
  // A reference (a Location) made absolute against the URL it came with (RFC 3986, 5.2).
  static std::string Resolve(const std::string& base, const std::string& reference);
  // Whether the text begins with a scheme ("mailto:", "file:"); "host:8080/" names a port.
  static bool NamesScheme(const std::string& text);
  // "." and ".." segments of a path that begins with "/" applied and removed (RFC 3986, 5.2.4);
  // ".." never climbs above the root.
  static std::string RemoveDotSegments(const std::string& path);
  // "host", or "host:port" when the port is not the default one.
  static std::string JoinHostPort(const std::string& host, int port, int defaultPort = 80);
  // 443 for https, 21 for ftp, 80 for the rest.
  static int DefaultPort(const std::string& scheme);

  std::string HostPort() const { return JoinHostPort(Host, Port, DefaultPort(Scheme)); }
  // "scheme://host:port" in lower case, the port always written: what credentials, cookies and
  // pooled connections are bound to.
  std::string Origin() const;
  // Without credentials or fragment: what a proxy is asked for.
  std::string Absolute() const { return Scheme + "://" + HostPort() + Target; }
  std::string Path() const { return Target.substr(0, Target.find('?')); }
};
