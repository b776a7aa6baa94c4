#include "ui/HistoryFilter.h"

#include <cmath>

#include "core/DateTime.h"
#include "history/ClassHistoryItem.h"

namespace {

int64_t Day(double date) {
  return static_cast<int64_t>(std::floor(date));
}

// Monday 1 to Sunday 7; day 0 (1899-12-30) was a Saturday.
int IsoWeekday(int64_t day) {
  return static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
}

// The week number by the day's place in its year, before any wrap into a neighbouring year.
int RawWeek(int64_t day, int year) {
  const int64_t ordinal = day - Day(EncodeDate(year, 1, 1)) + 1;
  return static_cast<int>((ordinal - IsoWeekday(day) + 10) / 7);
}

// 28 December always lies in the last week of its year.
int WeeksIn(int year) {
  return RawWeek(Day(EncodeDate(year, 12, 28)), year);
}

}  // namespace

int THistoryFilter::WeekNumber(double date) {
  const int64_t day = Day(date);
  int year, month, dayOfMonth;
  DecodeDate(static_cast<double>(day), year, month, dayOfMonth);
  const int week = RawWeek(day, year);
  if (week < 1) return WeeksIn(year - 1);
  if (week > WeeksIn(year)) return 1;
  return week;
}

bool THistoryFilter::Shows(const TSHistoryItem& item, double now) const {
  switch (Kind) {
    case TKind::Today:
      return Day(item.Date) == Day(now);
    case TKind::Week:
      return WeekNumber(item.Date) == WeekNumber(now);
    case TKind::Month: {
      int year, month, day, nowMonth;
      DecodeDate(item.Date, year, month, day);
      DecodeDate(now, year, nowMonth, day);
      return month == nowMonth;
    }
    case TKind::All:
      return true;
    case TKind::Category:
      return item.Cat == Category;
  }
  return false;
}
