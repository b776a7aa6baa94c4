#include "project/RelativeLink.h"

#include <vector>

namespace {
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  segments.push_back(path.substr(start));
  return segments;
}

std::string EncodedSegment(const std::string& segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : segment) {
    if (c == '%' || c == '#' || c == '?' || c == ' ') {
      encoded += '%';
      encoded += kHex[static_cast<unsigned char>(c) >> 4];
      encoded += kHex[static_cast<unsigned char>(c) & 15];
    } else {
      encoded += c;
    }
  }
  return encoded;
}
}  // namespace

std::string RelativeLink(const std::string& page, const std::string& target) {
  const std::vector<std::string> from = Segments(page);
  const std::vector<std::string> to = Segments(target);
  // The last segment of each is a file name, never shared as a directory.
  size_t common = 0;
  while (common + 1 < from.size() && common + 1 < to.size() && from[common] == to[common]) {
    ++common;
  }
  std::string link;
  for (size_t i = common; i + 1 < from.size(); ++i) link += "../";
  for (size_t i = common; i < to.size(); ++i) {
    if (i > common) link += '/';
    link += EncodedSegment(to[i]);
  }
  return link;
}
