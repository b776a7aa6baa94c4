// News server replies: overview lines, group lines, group selections and their dates.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "net/NntpParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TNntpOverview::Parse(text);
  TNntpGroupLine::Parse(text);
  TNntpGroupState::Parse(text);
  time_t date;
  ParseNntpDate(text, date);
  return 0;
}
