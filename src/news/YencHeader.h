#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The fields of a yEnc control line ("=ybegin part=1 total=3 size=9 name=a b.bin", "=ypart
// begin=1 end=9", "=yend size=9 part=1 pcrc32=1a2b3c4d crc32=..."). "name" runs to the line's
// end; the others end at a blank.
class TYencHeader {
 public:
  static std::optional<std::string> Field(std::string_view line, std::string_view key);
  // A decimal field within 0 and max; none when missing or unreadable.
  static std::optional<int64_t> Number(std::string_view line, std::string_view key, int64_t max);
  static std::optional<uint32_t> Crc(std::string_view line, std::string_view key);
  static std::string Name(std::string_view line);
};
