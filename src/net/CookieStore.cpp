/*
 * Keeps cookies in one flat vector. Add and AddForDomain both run the text through Parse, fill in
 * domain, host-only flag and path, and hand the cookie to Store. Store replaces a cookie of the
 * same name, domain, path and host-only flag and holds the limits by erasing the earliest-stored
 * entries. CookieHeader picks cookies with Matches and orders them by path length.
 */
#include "net/CookieStore.h"

#include <algorithm>
#include <cstdlib>

#include "core/StrUtils.h"
#include "net/HttpDate.h"
#include "net/HttpUrl.h"
#include "net/NetLimits.h"

namespace {

bool IsIpAddress(const std::string& host) {
  return host.find(':') != std::string::npos ||
         host.find_first_not_of("0123456789.") == std::string::npos;
}

// host lies inside domain: "www.example.com" in "example.com". Addresses have no subdomains.
bool IsSubdomain(const std::string& host, const std::string& domain) {
  // The dot test keeps "badexample.com" out of "example.com".
  return !IsIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// RFC 2109, 4.3.2: the default path is the request path up to its last "/".
std::string DefaultPath(const std::string& requestPath) {
  // Example: "/a/b/c.html" gives "/a/b", and "/x" gives "", which becomes "/".
  std::string path = requestPath.substr(0, requestPath.rfind('/'));
  return path.empty() ? "/" : path;
}

}  // namespace

TCookieStore::TCookie TCookieStore::Parse(const std::string& text) {
  TCookie cookie;
  bool hasMaxAge = false;
  size_t start = 0;
  // The condition admits start == size, so an empty text is still read once as the name; after the
  // last item start passes the size and the loop ends.
  for (bool first = true; start <= text.size(); first = false) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    start = end + 1;
    size_t equals = item.find('=');
    std::string key = Trim(item.substr(0, equals));
    // An attribute without "=", such as "Secure", gets an empty value.
    std::string value = equals == std::string::npos ? "" : Trim(item.substr(equals + 1));
    if (first) {
      cookie.Name = key;
      cookie.Value = value;
    } else if (EqualsNoCase(key, "domain")) {
      cookie.Domain = LowerCase(value);
    } else if (EqualsNoCase(key, "secure")) {
      cookie.Secure = true;
    } else if (EqualsNoCase(key, "path")) {
      cookie.Path = value;
    } else if (EqualsNoCase(key, "max-age")) {
      hasMaxAge = true;
      // A server may send any number; kept within 400 days so the sum cannot overflow.
      constexpr long long kMaxAgeCap = 400LL * 24 * 3600;
      // A value that is not a number reads as 0, and all negatives clamp to -1; both mark the
      // cookie as a deletion.
      long long seconds = std::clamp(std::strtoll(value.c_str(), nullptr, 10), -1LL, kMaxAgeCap);
      cookie.Deletes = seconds <= 0;
      cookie.Expires = std::time(nullptr) + static_cast<time_t>(seconds);
    } else if (EqualsNoCase(key, "expires") && !hasMaxAge) {
      time_t expires = 0;
      if (ParseHttpDate(value, expires)) {
        cookie.Expires = expires;
        // An unparsable date leaves Expires at 0, which keeps the cookie until the program ends.
        cookie.Deletes = expires <= std::time(nullptr);
      }
    }
  }
  return cookie;
}

bool TCookieStore::Add(const std::string& setCookieText, const std::string& url) {
  // The size is checked before any parsing.
  if (setCookieText.size() > netlimits::kMaxCookieBytes) return false;
  THttpUrl request = THttpUrl::Parse(url);
  std::string host = LowerCase(request.Host);
  TCookie cookie = Parse(setCookieText);
  std::string domain = cookie.Domain;
  // Rejects texts such as "=value" or an empty text.
  if (cookie.Name.empty()) return false;
  // A plain-text reply could otherwise plant or replace what only https may see.
  if (cookie.Secure && request.Scheme != "https") return false;
  if (domain.empty()) {
    cookie.Domain = host;
  } else {
    // A domain must name more than a top-level domain and must cover the request's host.
    if (domain[0] == '.') domain.erase(0, 1);
    bool covers = host == domain || IsSubdomain(host, domain);
    if (domain.find('.') == std::string::npos || !covers) return false;
    cookie.Domain = domain;
    // Without a Domain attribute the cookie stays host-only and is sent back only to the exact
    // host.
    cookie.HostOnly = false;
  }
  if (cookie.Path.empty()) cookie.Path = DefaultPath(request.Path());
  // Store returns false for a deletion.
  return Store(cookie);
}

void TCookieStore::AddForDomain(const std::string& cookieText, const std::string& domain) {
  if (cookieText.size() > netlimits::kMaxCookieBytes) return;
  TCookie cookie = Parse(cookieText);
  // The domain comes from the caller, so there is no request host for it to cover.
  cookie.Domain = LowerCase(Trim(domain));
  if (!cookie.Domain.empty() && cookie.Domain[0] == '.') cookie.Domain.erase(0, 1);
  cookie.HostOnly = false;
  // Without a Path attribute the cookie applies to every path.
  if (cookie.Path.empty()) cookie.Path.push_back('/');
  if (!cookie.Name.empty() && !cookie.Domain.empty()) Store(cookie);
}

bool TCookieStore::Store(const TCookie& cookie) {
  // HostOnly is part of the key, so a host-only cookie and a domain cookie of the same name are
  // kept side by side.
  std::erase_if(cookies_, [&](const TCookie& old) {
    return old.Name == cookie.Name && old.Domain == cookie.Domain && old.Path == cookie.Path &&
           old.HostOnly == cookie.HostOnly;
  });
  // A deletion only removes the earlier matches and is never stored itself.
  if (cookie.Deletes) return false;
  cookies_.push_back(cookie);
  const auto sameDomain = [&](const TCookie& kept) { return kept.Domain == cookie.Domain; };
  // The new cookie sits at the end, so the entry erased is the earliest-stored one with that
  // domain.
  if (static_cast<size_t>(std::count_if(cookies_.begin(), cookies_.end(), sameDomain)) >
      netlimits::kMaxCookiesPerDomain)
    cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), sameDomain));
  // Each call adds at most one cookie, so erasing one keeps the total at kMaxCookies.
  if (cookies_.size() > netlimits::kMaxCookies) cookies_.erase(cookies_.begin());
  return true;
}

bool TCookieStore::Matches(const TCookie& cookie, const std::string& host, const std::string& path,
                           bool secure) {
  if (cookie.Secure && !secure) return false;
  // Host-only cookies need the exact host; domain cookies also match subdomains.
  bool domainMatches =
      host == cookie.Domain || (!cookie.HostOnly && IsSubdomain(host, cookie.Domain));
  // The path test is a plain prefix test: a cookie with path "/docs" is sent for "/docs/a" and
  // also for "/docsx". An Expires of 0 never expires.
  return domainMatches && path.starts_with(cookie.Path) &&
         (cookie.Expires == 0 || cookie.Expires > std::time(nullptr));
}

std::string TCookieStore::CookieHeader(const std::string& url) const {
  THttpUrl request = THttpUrl::Parse(url);
  std::string host = LowerCase(request.Host), path = request.Path();
  std::vector<const TCookie*> matching;
  for (const TCookie& cookie : cookies_)
    if (Matches(cookie, host, path, request.Scheme == "https")) matching.push_back(&cookie);
  // The stable sort keeps the storage order among cookies with equal path lengths.
  std::stable_sort(matching.begin(), matching.end(), [](const TCookie* a, const TCookie* b) {
    return a->Path.size() > b->Path.size();
  });
  std::string header;
  for (const TCookie* cookie : matching) {
    if (!header.empty()) header += "; ";
    header += cookie->Name + "=" + cookie->Value;
  }
  return header;
}
