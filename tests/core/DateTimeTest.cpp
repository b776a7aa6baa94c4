/*
 * Pins the local time zone for each test, then checks four things: day-count dates encode and
 * decode, and invalid dates throw; conversions to and from time_t follow summer time; differences
 * count whole seconds; and the log format and Now agree with them. At builds the fractional-day
 * values that the cases compare against.
 */
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs each test in Paris time: the POSIX form of its rules, so no time zone database is needed.
class DateTimeTest : public ::testing::Test {
 protected:
  // Saves the caller's TZ before overwriting it. tzset makes the C library reread TZ, so the
  // local-time calls in the code under test use the new rules.
  DateTimeTest() {
    const char* tz = std::getenv("TZ");
    if (tz) saved_ = tz;
    // Standard time is one hour ahead of UTC, and summer time runs from the last Sunday of March
    // to the last Sunday of October, ending at 03:00 local time.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~DateTimeTest() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Left empty when TZ was unset, so the destructor unsets it again instead of leaving the test
  // zone in place.
  std::optional<std::string> saved_;
};

// Whole days plus the time as a fraction of 86400 seconds; for example, 06:00 adds 0.25.
double At(int year, int month, int day, int hour, int minute, int second) {
  return EncodeDate(year, month, day) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

TEST_F(DateTimeTest, DatesCountDaysFrom30December1899) {
  struct Case {
    int year, month, day;
    double value;
  };
  // 1900-03-01 is 61: 2 for 1 January, plus 31 days of January and 28 of February.
  const std::vector<Case> cases = {
      {1899, 12, 30, 0},    {1899, 12, 31, 1},
      {1900, 1, 1, 2},      {1900, 3, 1, 61},  // 1900 is no leap year
      {2000, 1, 1, 36526},  {2000, 2, 29, 36585},
      {2024, 2, 29, 45351}, {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
    for (double fraction : {0.0, 0.25, 0.999}) {
      int year = 0, month = 0, day = 0;
      DecodeDate(c.value + fraction, year, month, day);
      EXPECT_EQ(year, c.year);
      EXPECT_EQ(month, c.month);
      EXPECT_EQ(day, c.day);
    }
  }
}

TEST_F(DateTimeTest, DatesThatDoNotExistAreRefused) {
  struct Case {
    int year, month, day;
  };
  const std::vector<Case> cases = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31},
                                   {2024, 13, 1}, {2024, 0, 10}, {2024, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_THROW(EncodeDate(c.year, c.month, c.day), std::invalid_argument)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST_F(DateTimeTest, TimeTConversionsFollowSummerTime) {
  struct Case {
    const char* name;
    double local;
    time_t utc;
  };
  const std::vector<Case> cases = {
      {"2000-01-01 01:00 CET", At(2000, 1, 1, 1, 0, 0), 946684800},
      {"before spring change", At(2024, 3, 31, 0, 0, 0), 1711839600},
      {"after spring change", At(2024, 3, 31, 12, 0, 0), 1711879200},
      {"after autumn change", At(2024, 10, 27, 12, 0, 0), 1730026800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToTimeT(c.local), c.utc);
    EXPECT_EQ(FromTimeT(c.utc), c.local);
  }
  // The spring day lacks an hour and the autumn day has an extra one, so their midnights are 23
  // and 25 hours apart.
  EXPECT_EQ(ToTimeT(EncodeDate(2024, 4, 1)) - ToTimeT(EncodeDate(2024, 3, 31)), 23 * 3600);
  EXPECT_EQ(ToTimeT(EncodeDate(2024, 10, 28)) - ToTimeT(EncodeDate(2024, 10, 27)), 25 * 3600);
}

TEST_F(DateTimeTest, RoundTripsAcrossBothChanges) {
  // Both starts are local midnight on a change day, and steps of 433 seconds sample both days at
  // many different minutes and seconds.
  for (time_t start : {time_t{1711839600}, time_t{1729980000}}) {
    for (time_t t = start; t < start + 2 * 86400; t += 7 * 60 + 13) {
      double local = FromTimeT(t);
      EXPECT_EQ(FromTimeT(ToTimeT(local)), local) << t;
      int year, month, day;
      DecodeDate(local, year, month, day);
      bool repeatedHour = day == 27 && FormatLogTime(local).substr(11, 2) == "02";
      // In the hour that happens twice the value cannot tell which one it was.
      if (!repeatedHour) {
        EXPECT_EQ(ToTimeT(local), t) << FormatLogTime(local);
      }
    }
  }
}

TEST_F(DateTimeTest, SecondsBetweenCountsWholeSecondsEitherWay) {
  double base = At(2024, 5, 17, 23, 59, 50);
  struct Case {
    double a, b;
    int64_t seconds;
  };
  // 1.9 seconds counts as 1, so partial seconds are dropped; the fourth case crosses midnight,
  // where 23:59:50 to 00:00:05 is 15 seconds.
  const std::vector<Case> cases = {
      {base + 10 / 86400.0, base, 10}, {base, base + 10 / 86400.0, 10},
      {base + 1.9 / 86400.0, base, 1}, {At(2024, 5, 18, 0, 0, 5), base, 15},
      {base + 3.0, base, 3 * 86400},   {base, base, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsBetween(c.a, c.b), c.seconds) << c.seconds;
  // n/86400 is not exact in binary, so plain truncation could give n-1; this sweep checks that it
  // never does for these n.
  for (int n = 1; n < 5000; n += 7) {
    EXPECT_EQ(SecondsBetween(base + n / 86400.0, base), n) << "floating error at " << n;
  }
}

TEST_F(DateTimeTest, LogTimeIsDayMonthYearAndTime) {
  struct Case {
    double value;
    std::string text;
  };
  // Half a second before midnight still shows 23:59:59, while a value a tiny fraction below 08:00
  // shows 08:00:00, so only tiny floating errors are absorbed.
  const std::vector<Case> cases = {
      {0, "30/12/1899 00:00:00"},
      {At(2024, 1, 5, 13, 4, 9), "05/01/2024 13:04:09"},
      {At(2024, 12, 31, 23, 59, 59) + 0.5 / 86400, "31/12/2024 23:59:59"},
      {At(2024, 6, 1, 8, 0, 0) - 0.0001 / 86400, "01/06/2024 08:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogTime(c.value), c.text);
}

TEST_F(DateTimeTest, NowIsTheCurrentLocalTime) {
  time_t before = time(nullptr);
  double now = Now();
  time_t after = time(nullptr);
  EXPECT_GE(now, FromTimeT(before));
  // The bound is after + 1 because time() drops the fraction of the current second that Now may
  // include.
  EXPECT_LT(now, FromTimeT(after + 1));
}

}  // namespace
