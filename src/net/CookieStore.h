#pragma once

#include <ctime>
#include <string>
#include <vector>

// Cookies received over HTTP and sent back with later requests, by the domain and path rules of
// RFC 2109; Secure cookies only come from and go to https URLs. The store keeps at most
// kMaxCookiesPerDomain per domain and kMaxCookies in all, dropping the oldest. Used by one thread
// at a time.
class TCookieStore {
 public:
  // A Set-Cookie value received in reply to url. False when nothing new was stored: the domain
  // does not cover the request's host, a Secure cookie came over http, the text is longer than
  // kMaxCookieBytes, or the cookie only deletes an earlier one.
  bool Add(const std::string& setCookieText, const std::string& url);
  // A cookie text kept by a project: name=value first, then the attributes; it is valid for
  // domain and its subdomains.
  void AddForDomain(const std::string& cookieText, const std::string& domain);
  // "name=value; name2=value2" for the cookies url may see, longest path first.
  std::string CookieHeader(const std::string& url) const;

 private:
  struct TCookie {
    std::string Name;
    std::string Value;
    std::string Domain;  // lower case, without a leading "."
    bool HostOnly = true;
    std::string Path;
    time_t Expires = 0;  // 0: until the program ends
    bool Deletes = false;
    bool Secure = false;
  };

  // Domain and Path as the attributes give them (empty when absent).
  static TCookie Parse(const std::string& text);
  static bool Matches(const TCookie& cookie, const std::string& host, const std::string& path,
                      bool secure);
  bool Store(const TCookie& cookie);

  std::vector<TCookie> cookies_;
};
