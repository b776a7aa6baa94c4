#include "core/UrlPasswords.h"

#include <string_view>

namespace {

constexpr const char* kMask = "***";

// Where the password of the URL whose authority starts at `start` ends (at its "@"), or npos
// when the URL has none. The authority's last "@" ends the credentials, unless a later "@" with
// a "/" after it does (a typed password holding "/", the way an FTP address is read).
size_t PasswordEnd(const std::string& text, size_t start) {
  size_t urlEnd = text.find_first_of(" \t\r\n\"'<>", start);
  if (urlEnd == std::string::npos) urlEnd = text.size();
  const std::string_view url(text.data() + start, urlEnd - start);
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::string::npos;
  size_t end = url.rfind('@', url.find_first_of("/?#"));
  // "user@host:port": the authority has credentials but no password.
  if (end != std::string_view::npos && end < colon) return std::string::npos;
  const size_t lastSlash = url.rfind('/');
  const size_t beforeSlash =
      lastSlash == std::string_view::npos ? std::string_view::npos : url.rfind('@', lastSlash);
  if (beforeSlash != std::string_view::npos && beforeSlash > colon &&
      (end == std::string_view::npos || beforeSlash > end))
    end = beforeSlash;
  return end == std::string_view::npos ? std::string::npos : start + end;
}

}  // namespace

std::string MaskUrlPasswords(const std::string& text) {
  std::string result;
  size_t done = 0;
  for (size_t scheme = text.find("://"); scheme != std::string::npos;
       scheme = text.find("://", scheme + 3)) {
    const size_t start = scheme + 3;
    if (start < done) continue;
    const size_t at = PasswordEnd(text, start);
    if (at == std::string::npos) continue;
    const size_t colon = text.find(':', start);
    result.append(text, done, colon + 1 - done);
    result += kMask;
    done = at;
  }
  result.append(text, done, std::string::npos);
  return result;
}
