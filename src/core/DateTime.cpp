/*
 * Converts between the double date-time values, calendar fields, time_t and the log stamp. Values
 * come in through EncodeDate, which checks the date and throws on a bad one. They go out by
 * splitting into days since 1970 plus milliseconds and rebuilding the date with CivilFromDays. The
 * calendar functions know no time zone: local time enters only through localtime_r and timegm.
 */
#include "core/DateTime.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kEpochShift = -25'569;

// Proleptic Gregorian calendar arithmetic (H. Hinnant's days_from_civil / civil_from_days):
// days counted from 1970-01-01, no time zone involved.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Counting from March puts 29 February at the end of the year, so leap days need no special
  // case. Worked: 1970-01-01 becomes year 1969, era 4, yearOfEra 369 and dayOfYear 306, which
  // gives 719468 before the shift and so 0.
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yearOfEra = year - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month must be 1 to 12 here; EncodeDate checks it first, so the table index stays in range.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int64_t ToMs(double value) {
  return std::llround(value * static_cast<double>(kMsPerDay));
}

// A value as whole days (since 1970-01-01) and milliseconds into the day, rounded to the
// millisecond so that 23:59:59.9999999 does not show as 23:59:59 on the wrong second.
struct Split {
  int64_t days;
  int64_t ms;
};

Split SplitValue(double value) {
  int64_t total = ToMs(value);
  int64_t day = total / kMsPerDay;
  // Division truncates toward zero, so a negative total needs its day lowered by one: -1 ms gives
  // day -1 and 86399999 ms into it.
  if (total % kMsPerDay < 0) --day;
  // Worked: 2.5 is 216000000 ms, so day 2 and 43200000 ms (12:00). That is -25567 days from 1970,
  // which is 1900-01-01.
  return {day + kEpochShift, total - day * kMsPerDay};
}

}  // namespace

double Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return FromTimeT(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 / 86400.0;
}

double FromTimeT(time_t time) {
  tm local{};
  localtime_r(&time, &local);
  double date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return date + seconds / 86400.0;
}

time_t ToTimeT(double value) {
  Split split = SplitValue(value);
  tm local{};
  int year, month, day;
  CivilFromDays(split.days, year, month, day);
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  int64_t seconds = split.ms / 1000;
  local.tm_hour = static_cast<int>(seconds / 3600);
  local.tm_min = static_cast<int>(seconds / 60 % 60);
  local.tm_sec = static_cast<int>(seconds % 60);
  // mktime would read the zone file again on every call (a file's date is set per download):
  // the zone's offset at that instant, taken twice so a summer-time change in between counts.
  const time_t asUtc = timegm(&local);
  tm zone{};
  localtime_r(&asUtc, &zone);
  // Worked: noon in a zone at UTC+2 gives asUtc 12:00 UTC, offset 7200 and first 10:00 UTC. The
  // offset there is again 7200, so the result is 10:00 UTC.
  const time_t first = asUtc - zone.tm_gmtoff;
  localtime_r(&first, &zone);
  return asUtc - zone.tm_gmtoff;
}

double EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    throw std::invalid_argument("invalid date " + std::to_string(year) + "-" +
                                std::to_string(month) + "-" + std::to_string(day));
  }
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpochShift);
}

void DecodeDate(double value, int& year, int& month, int& day) {
  // floor rather than rounding, so a value a hair before midnight keeps its day, where
  // FormatLogTime would round it onto the next one.
  CivilFromDays(static_cast<int64_t>(std::floor(value)) + kEpochShift, year, month, day);
}

int64_t SecondsBetween(double a, double b) {
  int64_t difference = ToMs(a) - ToMs(b);
  // Taking the absolute value before dividing makes the truncation go toward zero either way: 9999
  // ms is 9 s, whichever argument comes first.
  return (difference < 0 ? -difference : difference) / 1000;
}

std::string FormatLogTime(double value) {
  Split split = SplitValue(value);
  int year, month, day;
  CivilFromDays(split.days, year, month, day);
  int64_t seconds = split.ms / 1000;
  char text[32];
  std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d", day, month, year,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return text;
}
