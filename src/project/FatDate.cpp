/*
 * Converts between date-time doubles, whose whole part is the date and whose fraction is the time
 * of day, and FAT packed 32-bit values. Packing clamps to the representable range and rounds to
 * whole seconds; unpacking rejects time fields that are out of range and any date that EncodeDate
 * refuses.
 */
#include "project/FatDate.h"

#include <cmath>
#include <stdexcept>

#include "core/DateTime.h"

namespace {
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;
}  // namespace

uint32_t PackFatDate(double dateTime) {
  // The negated test also catches NaN, which becomes the first date.
  if (!(dateTime >= EncodeDate(kFirstYear, 1, 1))) dateTime = EncodeDate(kFirstYear, 1, 1);
  // 2107-12-31 23:59:58, the last even second that can be stored.
  double last = EncodeDate(kLastYear, 12, 31) + (23 * 3600 + 59 * 60 + 58) / 86400.0;
  if (dateTime > last) dateTime = last;
  int year = 0, month = 0, day = 0;
  double whole = std::floor(dateTime);
  DecodeDate(whole, year, month, day);
  auto seconds = static_cast<uint32_t>(std::llround((dateTime - whole) * 86400));
  // A fraction that rounds up to a full day is held at 23:59:59, which is stored as 23:59:58.
  if (seconds >= 86400) seconds = 86399;
  // 2024-03-15 gives (44 << 9) | (3 << 5) | 15 = 22639.
  uint32_t date = static_cast<uint32_t>(((year - kFirstYear) << 9) | (month << 5) | day);
  // 13:45:31 gives (13 << 11) | (45 << 5) | 15 = 28079; the odd second is lost.
  uint32_t time = ((seconds / 3600) << 11) | ((seconds / 60 % 60) << 5) | (seconds % 60 / 2);
  return date << 16 | time;
}

std::optional<double> UnpackFatDate(uint32_t packed) {
  uint32_t date = packed >> 16;
  uint32_t time = packed & 0xFFFF;
  int year = static_cast<int>(date >> 9) + kFirstYear;
  int month = static_cast<int>(date >> 5 & 15);
  int day = static_cast<int>(date & 31);
  uint32_t hours = time >> 11;
  uint32_t minutes = time >> 5 & 63;
  uint32_t seconds = (time & 31) * 2;
  // The fields can hold hours up to 31, minutes up to 63 and seconds up to 62, so they are checked
  // here; a month or day of 0 is left to EncodeDate to reject.
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  try {
    return EncodeDate(year, month, day) + (hours * 3600 + minutes * 60 + seconds) / 86400.0;
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}
