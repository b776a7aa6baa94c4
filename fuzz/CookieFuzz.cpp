// Set-Cookie values, and the Cookie headers built from what was stored.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/CookieStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TCookieStore store;
  // Each line a Set-Cookie value, received over http or https in turn.
  size_t start = 0;
  for (int i = 0; start <= text.size(); ++i) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    store.Add(line, i % 2 ? "https://www.site.example/dir/page" : "http://site.example/");
    store.AddForDomain(line, "site.example");
    start = end + 1;
  }
  store.CookieHeader("https://www.site.example/dir/x");
  store.CookieHeader("http://site.example/");
  return 0;
}
