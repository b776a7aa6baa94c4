// Downloaded pages, scripts and style sheets: the tree and the links found in it. The first byte
// picks the mode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "project/HtmlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  THtmlParser parser;
  parser.Mode = static_cast<THtmlParser::TMode>(data[0] % 3);
  parser.Parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  parser.Links(data[0] & 4);
  return 0;
}
