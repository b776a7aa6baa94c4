/*
 * Unit tests of the NNTP text parsers on fixed strings, with no connection. They cover overview
 * lines into TNntpOverview, bare sender addresses, article dates into UTC seconds, the NEWGROUPS
 * date, group list lines and a GROUP reply's state. Most tests are tables of input with expected
 * fields. Broken or missing numbers are expected to read as zero rather than raise errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DateTime.h"
#include "net/NntpParse.h"

namespace {

TEST(NntpOverviewTest, FieldsSplitAtTabsWithTheRestAsExtra) {
  // Field order is number, subject, from, date, message id, references, bytes, lines. Everything
  // after the eighth tab stays together in Extra, tabs included. The spaces around 12345 do not
  // stop it from reading.
  const TNntpOverview record = TNntpOverview::Parse(
      "3000000000\tSubject here\tTester <t@x.invalid>\tTue, 02 Jan 2024 10:00:00 "
      "+0000\t<id@x>\t<ref@x>\t 12345 \t17\tXref: a b\tmore");
  EXPECT_EQ(record.Number, 3000000000LL);  // past 32 bits, not wrapped
  EXPECT_EQ(record.Subject, "Subject here");
  EXPECT_EQ(record.From, "Tester <t@x.invalid>");
  EXPECT_EQ(record.MessageId, "<id@x>");
  EXPECT_EQ(record.References, "<ref@x>");
  EXPECT_EQ(record.Bytes, 12345);
  EXPECT_EQ(record.Lines, 17);
  EXPECT_EQ(record.Extra, "Xref: a b\tmore");
  // The same instant the date tests use, 2024-01-02 10:00:00 UTC.
  EXPECT_EQ(ToTimeT(record.Date), 1704189600);
}

TEST(NntpOverviewTest, TabBackspaceTabCountsAsOneTab) {
  // The tab-backspace-tab between A and B counts as one separator, so B lands in From and the
  // later fields do not shift. "date" cannot be read and gives 0.
  const TNntpOverview record = TNntpOverview::Parse("7\tA\t\b\tB\tdate\t<m>\t\t99\t3");
  EXPECT_EQ(record.Subject, "A");
  EXPECT_EQ(record.From, "B");
  EXPECT_EQ(record.Bytes, 99);
  EXPECT_EQ(record.Lines, 3);
  EXPECT_EQ(record.Date, 0);  // unreadable
}

TEST(NntpOverviewTest, ShortAndBrokenLinesGiveZeros) {
  // A number that is not digits, is missing, or does not fit in 64 bits gives 0. A negative byte
  // count is kept as it is, and "12" alone gives Number 12 with Bytes 0.
  const struct {
    const char* line;
    int64_t number;
    int64_t bytes;
  } cases[] = {
      {"", 0, 0},
      {"abc\tsubject", 0, 0},
      {"12", 12, 0},
      {"99999999999999999999999\ts\tf\td\tm\tr\tx\t1", 0, 0},  // does not fit: 0
      {"5\ts\tf\td\tm\tr\t-7\t1", 5, -7},
  };
  for (const auto& c : cases) {
    const TNntpOverview record = TNntpOverview::Parse(c.line);
    EXPECT_EQ(record.Number, c.number) << c.line;
    EXPECT_EQ(record.Bytes, c.bytes) << c.line;
  }
}

TEST(NntpOverviewTest, SenderAddressesAreBare) {
  // The address in angle brackets wins over the display name, and a trailing comment in
  // parentheses is dropped. Spaces are trimmed, and a comment alone leaves nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"Tester <tester@test.invalid>", "tester@test.invalid"},
      {"\"A, B\" <a.b@x.org>", "a.b@x.org"},
      {"tester@test.invalid (Tester)", "tester@test.invalid"},
      {"  plain@x.org  ", "plain@x.org"},
      {"(only a comment)", ""},
      {"", ""},
  };
  for (const auto& [from, address] : cases)
    EXPECT_EQ(TNntpOverview::SenderAddress(from), address) << from;
}

TEST(NntpDateTest, OffsetsAndCommentsAreHonoured) {
  // Offsets are subtracted to reach UTC: 12:30 at +0230 is 10:00, and 05:00 at -0500 is 10:00.
  // "-0000", GMT, UT and a missing zone count as UTC, and EST as -0500. Day 32 and month "Foo"
  // fail.
  const struct {
    const char* text;
    bool ok;
    time_t utc;
  } cases[] = {
      {"Tue, 02 Jan 2024 10:00:00 +0000", true, 1704189600},
      {"Tue, 02 Jan 2024 10:00:00 -0000 (UTC)", true, 1704189600},  // INN's form
      {"02 Jan 2024 12:30:00 +0230", true, 1704189600},
      {"Tue, 2 Jan 2024 05:00:00 -0500 (EST)", true, 1704189600},
      {"Tue, 02 Jan 2024 05:00:00 EST", true, 1704189600},
      {"Tue, 02 Jan 2024 10:00:00 GMT", true, 1704189600},
      {"Tue, 02 Jan 2024 10:00 GMT", true, 1704189600},  // no seconds
      {"2 Jan 24 10:00:00 UT", true, 1704189600},        // two-digit year
      {"Tue, 02 Jan 2024 10:00:00", true, 1704189600},   // no zone: Greenwich
      {"", false, 0},
      {"yesterday", false, 0},
      {"Tue, 32 Jan 2024 10:00:00 +0000", false, 0},
      {"Tue, 02 Foo 2024 10:00:00 +0000", false, 0},
  };
  for (const auto& c : cases) {
    // result is compared only for cases that parse.
    time_t result = 0;
    EXPECT_EQ(ParseNntpDate(c.text, result), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(result, c.utc) << c.text;
    }
  }
}

// Written as two-digit year, month and day, then hours, minutes and seconds, then GMT.
TEST(NntpDateTest, NewGroupsDateIsGreenwichTime) {
  // 2024-01-02 10:00:00 UTC, whatever the local zone.
  EXPECT_EQ(NewGroupsDate(FromTimeT(1704189600)), "240102 100000 GMT");
}

TEST(NntpGroupLineTest, NameHighLowAndRest) {
  // The name runs up to the first space, followed by high, then low, with whatever follows in
  // Rest. "abc" where high belongs reads as 0 without shifting the other fields, and 5000000000
  // needs 64 bits.
  const struct {
    const char* line;
    const char* name;
    int64_t high;
    int64_t low;
    const char* rest;
  } cases[] = {
      {"alt.test 0000000100 0000000001 y", "alt.test", 100, 1, "y"},
      {"big.group 5000000000 4000000000 m extra", "big.group", 5000000000LL, 4000000000LL,
       "m extra"},
      {"lonely", "lonely", 0, 0, ""},
      {"x abc 3 n", "x", 0, 3, "n"},
  };
  for (const auto& c : cases) {
    const TNntpGroupLine group = TNntpGroupLine::Parse(c.line);
    EXPECT_EQ(group.Name, c.name);
    EXPECT_EQ(group.High, c.high) << c.line;
    EXPECT_EQ(group.Low, c.low) << c.line;
    EXPECT_EQ(group.Rest, c.rest) << c.line;
  }
}

TEST(NntpGroupStateTest, CountLowHigh) {
  // A GROUP reply's numbers come as count, low, high. A word in a number's place gives 0 while the
  // rest still read, and an empty text gives zeros. An empty group may report low above high, as
  // in "0 1 0".
  const struct {
    const char* text;
    int64_t count, low, high;
  } cases[] = {
      {"25 1 25 test.scan", 25, 1, 25},
      {"0 0 0 empty", 0, 0, 0},
      {"0 1 0 test.empty", 0, 1, 0},
      {"x 5", 0, 5, 0},
      {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TNntpGroupState state = TNntpGroupState::Parse(c.text);
    EXPECT_EQ(state.Count, c.count) << c.text;
    EXPECT_EQ(state.Low, c.low) << c.text;
    EXPECT_EQ(state.High, c.high) << c.text;
  }
}

}  // namespace
