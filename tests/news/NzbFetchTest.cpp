#include "news/NzbFetch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TNzbEntry Numbered(const std::vector<int>& numbers) {
  TNzbEntry entry;
  for (int number : numbers) entry.Segments.push_back({number, 100, std::to_string(number) + "@x"});
  return entry;
}

std::string Text(const std::vector<TNzbRange>& ranges) {
  std::string text;
  for (const TNzbRange& range : ranges)
    text += std::to_string(range.First) + "-" + std::to_string(range.Last) + " ";
  return text;
}

// The missing segments as ranges: a gap in the NZB's numbering ends a range, so a range never
// claims a segment the NZB does not list.
TEST(NzbFetchTest, MissingSegmentsBecomeRangesOfConsecutiveNumbers) {
  struct Case {
    std::vector<int> numbers;
    std::vector<bool> have;
    std::string ranges;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, {false, false, false}, "1-3 "},
      {{1, 2, 3}, {true, false, true}, "2-2 "},
      {{1, 2, 3, 4}, {false, true, false, false}, "1-1 3-4 "},
      {{1, 2, 4, 5}, {false, false, false, false}, "1-2 4-5 "},
      {{3, 4, 9}, {true, true, true}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(TNzbFetch::MissingRanges(Numbered(c.numbers), c.have)), c.ranges) << c.ranges;
  }
}

TEST(NzbFetchTest, AResumedFileMissesExactlyTheSegmentsItsRangesName) {
  TNzbFetch fetch({Numbered({1, 2, 4, 5, 6})}, "/nowhere/", nullptr);
  fetch.Resume(0, {{{2, 4}, {6, 6}}, "", ""});
  const TNzbFetch::TFileState state = fetch.Files().front();
  EXPECT_EQ(state.Segments, 5);
  EXPECT_EQ(state.Missing, 3);
  // Out of range: ignored.
  fetch.Resume(3, {{{1, 6}}, "", ""});
  EXPECT_EQ(fetch.Files().size(), 1u);
}

}  // namespace
