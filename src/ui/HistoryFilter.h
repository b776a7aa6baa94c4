#pragma once

#include <cstdint>

class TSHistoryItem;

// Which history entries the history list shows: today's, this week's or this month's (week
// and month numbers compared regardless of the year), all of them, or one category's.
struct THistoryFilter {
  enum class TKind { Today, Week, Month, All, Category };

  TKind Kind = TKind::All;
  int32_t Category = 0;

  // `now` is the current date-time value.
  bool Shows(const TSHistoryItem& item, double now) const;

  // The ISO 8601 week number (1 to 53) of a date-time value.
  static int WeekNumber(double date);
};
