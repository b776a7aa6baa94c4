/*
 * Builds a relative link between two saved files. Both paths are split on '/' and their shared
 * leading directories are skipped. One "../" is added for each directory of the page that remains,
 * then the rest of the target's segments follow, with the characters that would change their
 * meaning percent-encoded.
 */
#include "project/RelativeLink.h"

#include <string_view>
#include <vector>

namespace {
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  // Empty segments are kept: "a//b" gives "a", "", "b". A path with no slash gives one segment.
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  segments.push_back(path.substr(start));
  return segments;
}

void AppendEncoded(std::string& link, std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : segment) {
    if (c == '%' || c == '#' || c == '?' || c == ' ') {
      link += '%';
      // High nibble then low nibble, so a blank becomes "%20".
      link += kHex[static_cast<unsigned char>(c) >> 4];
      link += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      link += c;
    }
  }
}
}  // namespace

std::string RelativeLink(const std::string& page, const std::string& target) {
  const std::vector<std::string_view> from = Segments(page);
  const std::vector<std::string_view> to = Segments(target);
  // The last segment of each is a file name, never shared as a directory.
  size_t common = 0;
  while (common + 1 < from.size() && common + 1 < to.size() && from[common] == to[common]) {
    ++common;
  }
  std::string link;
  // Example: page "a/b/p.html" and target "a/c/t.html" give common 1, one "../", then "c/t.html",
  // so the link is "../c/t.html".
  for (size_t i = common; i + 1 < from.size(); ++i) link += "../";
  for (size_t i = common; i < to.size(); ++i) {
    if (i > common) link += '/';
    AppendEncoded(link, to[i]);
  }
  return link;
}
