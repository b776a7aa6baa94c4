/*
 * Tests THistoryFilter: its week numbers against Qt's ISO weeks, and, per filter kind, whether an
 * entry's date or category makes it shown at a given moment.
 */
#include "ui/HistoryFilter.h"

#include <gtest/gtest.h>

#include <QDate>

#include "core/DateTime.h"
#include "history/ClassHistoryItem.h"

namespace {

// Qt's calendar is the reference for ISO weeks, over years that start on every weekday and
// around leap days.
TEST(HistoryFilter, WeekNumbersAreIsoWeeks) {
  // Twelve years of days, crossing every new year. The 0.99 time of day keeps the fraction from
  // changing which day is read.
  for (QDate day(2014, 12, 20); day <= QDate(2027, 1, 10); day = day.addDays(1)) {
    const double value = EncodeDate(day.year(), day.month(), day.day()) + 0.99;
    ASSERT_EQ(THistoryFilter::WeekNumber(value), day.weekNumber())
        << day.toString(Qt::ISODate).toStdString();
  }
}

TEST(HistoryFilter, EachViewComparesItsOwnPartOfTheDate) {
  using K = THistoryFilter::TKind;
  // Noon, so Today cases at 0.01 and at 0.99 on nearby days test whole-day comparison.
  const double now = EncodeDate(2023, 12, 15) + 0.5;  // a Friday of week 50
  struct Case {
    THistoryFilter filter;
    double date;
    int32_t cat;
    bool shown;
  };
  // The cases show what each kind compares. Today needs the same date, so the same day a year
  // earlier fails. Week compares only the week number, so Sunday the 10th (week 49) fails. Month
  // compares only the month. Category compares only Cat, whatever the date.
  const Case cases[] = {
      {{K::Today}, EncodeDate(2023, 12, 15) + 0.01, 0, true},
      {{K::Today}, EncodeDate(2022, 12, 15) + 0.5, 0, false},
      {{K::Today}, EncodeDate(2023, 12, 14) + 0.99, 0, false},
      {{K::Week}, EncodeDate(2023, 12, 11), 0, true},
      {{K::Week}, EncodeDate(2021, 12, 15), 0, true},  // week 50 of another year
      {{K::Week}, EncodeDate(2023, 12, 10), 0, false},
      {{K::Month}, EncodeDate(2019, 12, 31), 0, true},
      {{K::Month}, EncodeDate(2023, 11, 30), 0, false},
      {{K::All}, EncodeDate(2001, 1, 1), 0, true},
      {{K::Category, 1002}, EncodeDate(2001, 1, 1), 1002, true},
      {{K::Category, 1002}, now, 1003, false},
  };
  for (const Case& c : cases) {
    TSHistoryItem entry;
    entry.Date = c.date;
    entry.Cat = c.cat;
    // The message names the kind and the raw date of a failing case.
    EXPECT_EQ(c.filter.Shows(entry, now), c.shown)
        << static_cast<int>(c.filter.Kind) << " " << c.date;
  }
}

}  // namespace
