// URLs and references: parsing, resolution and the forms built from them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ClassUtils.h"
#include "net/HttpUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first line is the base, the rest the reference.
  const size_t newline = text.find('\n');
  const std::string base = text.substr(0, newline);
  const std::string reference = newline == std::string::npos ? "" : text.substr(newline + 1);
  THttpUrl url = THttpUrl::Parse(base);
  url.HostPort();
  url.Origin();
  url.Absolute();
  url.Path();
  THttpUrl::IsWeb(base);
  THttpUrl::Parse(THttpUrl::Resolve(base, reference)).Origin();
  TSUtils::UrlFileName(text);
  TSUtils::UrlWithoutQuery(text);
  return 0;
}
