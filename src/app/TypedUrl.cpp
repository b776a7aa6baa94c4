/*
 * Gives URLs typed on the command line a scheme when they plainly name a host, and shapes the
 * texts for --once, --send and a hand-over. HandOverText wraps a request as "#" plus the completed
 * URL quoted as comma text. That single entry is what HandleCapture reads as a command-line
 * request with no referring page.
 */
#include "app/TypedUrl.h"

#include <cctype>
#include <filesystem>

#include "core/StrUtils.h"
#include "engine/NzbImport.h"
#include "net/HttpUrl.h"

namespace {

bool HostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// "host", "host:port", "[v6]" or "[v6]:port", the host starting with a letter or digit. A
// bare word ("notes") names no host: only a dot, a port or brackets make one.
bool NamesHost(const std::string& authority) {
  std::string host = authority;
  // This is the bracketed IPv6 form: only hex digits, colons and dots may sit inside, followed by
  // nothing or a port of one to five digits; "[::1]:8080" passes and "[]" does not.
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos || close == 1) return false;
    const std::string inside = host.substr(1, close - 1);
    if (inside.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
    host = host.substr(close + 1);
    if (host.empty()) return true;
    if (host[0] != ':') return false;
    host = host.substr(1);
    return !host.empty() && host.size() <= 5 &&
           host.find_first_not_of("0123456789") == std::string::npos;
  }
  bool port = false;
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    const std::string digits = host.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    port = true;
    host.erase(colon);
  }
  if (host.empty() || !std::isalnum(static_cast<unsigned char>(host[0]))) return false;
  for (char c : host) {
    if (!HostChar(c)) return false;
  }
  // "example.com", "notes:80" and "localhost" in any case name hosts; "notes" alone does not.
  return port || host.find('.') != std::string::npos || LowerCase(host) == "localhost";
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  // A quote inside the text becomes two quotes, as comma text expects.
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string TTypedUrl::Complete(const std::string& text) {
  const std::string url = Trim(text);
  // Blank text, or text that already has a scheme, comes back untrimmed as given; a completed URL
  // is built from the trimmed text.
  if (url.empty() || THttpUrl::NamesScheme(url)) return text;
  const std::string authority = url.substr(0, url.find_first_of("/?#"));
  if (!NamesHost(authority)) return text;
  return (StartsWithNoCase(authority, "ftp.") ? "ftp://" : "http://") + url;
}

std::string TTypedUrl::OnceArg(const std::string& arg) {
  return TNzbImport::IsNzbName(arg) ? arg : Complete(arg);
}

std::string TTypedUrl::SendText(const std::string& text) {
  return !text.empty() && (text[0] == '#' || text[0] == '$' || text[0] == '!') ? text
                                                                               : Complete(text);
}

std::string TTypedUrl::HandOverText(const std::string& arg) {
  // A file named relative to this directory means nothing to the other instance.
  std::error_code ec;
  // An error from exists counts as no file, and the argument falls through to the checks below.
  if (std::filesystem::exists(arg, ec)) return std::filesystem::absolute(arg, ec).string();
  if (TNzbImport::IsNzbName(arg) || UpperCase(arg).ends_with(".MPF")) return arg;
  return "#" + Quoted(Complete(arg));
}
