// FTP listings, whole and in two pieces as they arrive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/FtpListParser.h"
#include "net/NetError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double now = 45000.5;  // a fixed day: the result must not depend on the clock
  try {
    TFtpListParser::Parse(text, now);
    TFtpListParser::ParseNames(text);
    TFtpListParser pieces(true, now);
    pieces.Add(text.substr(0, size / 2));
    pieces.Add(text.substr(size / 2));
    pieces.Finish();
  } catch (const ENetError&) {
  }
  return 0;
}
