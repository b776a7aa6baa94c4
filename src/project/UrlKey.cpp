#include "project/UrlKey.h"

#include "core/StrUtils.h"

std::string UrlKey(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string_view scheme = url.substr(0, colon);
  bool isScheme = !scheme.empty() && scheme.find_first_of("/?#") == std::string_view::npos;
  if (!isScheme) return std::string(url);
  size_t hostEnd = colon + 1;
  if (url.substr(colon + 1, 2) == "//") hostEnd = url.find_first_of("/?#", colon + 3);
  if (hostEnd == std::string_view::npos) hostEnd = url.size();
  return LowerCase(url.substr(0, hostEnd)) + std::string(url.substr(hostEnd));
}
