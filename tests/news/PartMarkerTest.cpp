/*
 * Checks how TPartMarker::Parse splits a subject into name, part number and part count.
 */
#include <gtest/gtest.h>

#include "news/PartMarker.h"

namespace {

TEST(PartMarkerTest, SubjectsSplitIntoNamePartAndCount) {
  // A marker is cut from the name, leaving the spaces around it. With several markers the last
  // round one wins, all round ones are removed and a square one stays. An unclosed marker counts
  // only at the end, and overflow gives 0 and 0, though (5/) keeps part 5.
  const struct {
    const char* subject;
    const char* name;
    int32_t part;
    int32_t count;
  } cases[] = {
      {"Holiday (1/3) pics.rar", "Holiday  pics.rar", 1, 3},
      {"file.zip [2/5]", "file.zip ", 2, 5},
      {"Some text (2003)", "Some text (2003)", 0, 0},
      {"a (1/2) b (3/4)", "a  b ", 3, 4},
      {"x(1/2)(3/4)", "x", 3, 4},
      {"open at the end (4/7", "open at the end ", 4, 7},
      {"(a/b) (/3) x", "(a/b) (/3) x", 0, 0},
      {"count unreadable (5/) keeps the part", "count unreadable (5/) keeps the part", 5, 0},
      {"not closed (1/2 here", "not closed (1/2 here", 0, 0},
      {"huge (99999999999/2)", "huge (99999999999/2)", 0, 0},
      {"round wins [1/2] (3/4)", "round wins [1/2] ", 3, 4},
      {"", "", 0, 0},
      {"(", "(", 0, 0},
  };
  for (const auto& c : cases) {
    const TPartMarker marker = TPartMarker::Parse(c.subject);
    EXPECT_EQ(marker.Name, c.name) << c.subject;
    EXPECT_EQ(marker.Part, c.part) << c.subject;
    EXPECT_EQ(marker.Count, c.count) << c.subject;
  }
}

}  // namespace
