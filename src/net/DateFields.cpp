/*
 * Helpers for date parsers: a month-name lookup, parsing of short digit runs, and conversion of
 * calendar fields to a UTC time_t through timegm.
 */
#include "net/DateFields.h"

#include <cctype>

#include "core/StrUtils.h"

int MonthNumber(std::string_view name) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  for (int i = 0; i < 12; ++i)
    if (StartsWithNoCase(name, kMonths[i])) return i + 1;
  return 0;
}

bool SmallNumber(std::string_view text, int& value) {
  // At most four digits keep the value at 9999 or below.
  if (text.empty() || text.size() > 4) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool GreenwichTime(int year, int month, int day, int hour, int minute, int second, time_t& result) {
  // Second may be 60 for a leap second. Day 31 passes for every month, and timegm normalizes it,
  // so 31 February becomes early March.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      year < 1900)
    return false;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  result = timegm(&parts);
  return true;
}
