/*
 * Converts date-time values (days as a double) to and from the fixed "YYYY-MM-DD hh:mm:ss" text.
 * Writing rounds to whole seconds, then splits the total into a day and a second of the day.
 * Reading checks the layout and the time fields here and leaves the date to EncodeDate.
 */
#include "history/DateText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "core/DateTime.h"

namespace {

constexpr int64_t kSecondsPerDay = 86'400;

// The digits at text[at, at + count) as a number; -1 when any of them is not a digit.
int Digits(const std::string& text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string DateTimeToText(double value) {
  // Rounded to the second first, so 23:59:59.7 becomes the next day's 00:00:00.
  const int64_t total = std::llround(value * kSecondsPerDay);
  int64_t days = total / kSecondsPerDay;
  // Floor division for values before day 0. A total of -90 seconds gives days -1 and seconds
  // 86310, so 23:58:30 of the day before.
  if (total % kSecondsPerDay < 0) --days;
  const int64_t seconds = total - days * kSecondsPerDay;
  int year, month, day;
  DecodeDate(static_cast<double>(days), year, month, day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return text;
}

bool TextToDateTime(const std::string& text, double& value) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  // Hour 24 is refused, so "24:00:00" does not roll over. A non-digit in the date gives -1, which
  // is left to EncodeDate.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  try {
    value = EncodeDate(year, month, day) +
            static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay;
  } catch (const std::invalid_argument&) {
    return false;
  }
  return true;
}
