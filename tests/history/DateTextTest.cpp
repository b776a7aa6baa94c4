/*
 * Checks the text form of dates held as day-count doubles. DateTimeToText writes "YYYY-MM-DD
 * HH:MM:SS" rounded to the nearest second. TextToDateTime accepts only that exact form with a real
 * calendar date.
 */
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "history/DateText.h"

namespace {

TEST(DateText, WritesAndReadsToTheSecond) {
  struct Case {
    double value;
    const char* text;
  };
  const double day = EncodeDate(2024, 2, 29);
  const Case cases[] = {
      {day, "2024-02-29 00:00:00"},
      {day + (13 * 3600 + 5 * 60 + 9) / 86400.0, "2024-02-29 13:05:09"},
      // Rounded to the nearest second, carrying into the next day.
      {day + 1 - 0.4 / 86400, "2024-03-01 00:00:00"},
      {EncodeDate(1999, 12, 31) + 86399 / 86400.0, "1999-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToText(c.value), c.text);
    double read = -1;
    ASSERT_TRUE(TextToDateTime(c.text, read)) << c.text;
    // Reading the text back and writing it again must give the same text.
    EXPECT_EQ(DateTimeToText(read), c.text);
  }
}

TEST(DateText, RefusesAnythingButTheExactForm) {
  // Refused here: impossible days, 2023's missing leap day, out-of-range fields, a "T" separator,
  // a trailing space, one-digit fields, year 0000, letters, and another date order.
  for (const char* text : {"", "2024-02-30 10:00:00", "2023-02-29 10:00:00", "2024-13-01 10:00:00",
                           "2024-01-01 24:00:00", "2024-01-01 10:60:00", "2024-01-01 10:00:60",
                           "2024-01-01T10:00:00", "2024-01-01 10:00:00 ", "2024-1-01 10:00:00",
                           "0000-01-01 10:00:00", "2024-01-01 1a:00:00", "01/01/2024 10:00:00"}) {
    double value = 7;
    EXPECT_FALSE(TextToDateTime(text, value)) << text;
  }
}

}  // namespace
