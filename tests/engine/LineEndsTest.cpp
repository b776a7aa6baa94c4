#include "engine/LineEnds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCase {
  std::string received;
  std::string written;
};

// Each text gives the same result in one chunk and cut in two at every place, a cut between CR
// and LF included.
TEST(LineEndsTest, CrLfBecomesLfWhereverTheChunksEnd) {
  const std::vector<LineCase> cases = {
      {"twenty bytes\r\nof txt\r\n", "twenty bytes\nof txt\n"},
      {"no line end", "no line end"},
      {"lone\rcr\r", "lone\rcr\r"},
      {"\r\r\n", "\r\n"},
      {"\n\n", "\n\n"},
      {"", ""},
  };
  for (const LineCase& c : cases) {
    for (size_t cut = 0; cut <= c.received.size(); ++cut) {
      SCOPED_TRACE(c.received + " cut at " + std::to_string(cut));
      TLineEnds lineEnds;
      std::string written = lineEnds.Convert(std::string_view(c.received).substr(0, cut));
      written += lineEnds.Convert(std::string_view(c.received).substr(cut));
      written += lineEnds.Finish();
      EXPECT_EQ(written, c.written);
    }
  }
}

}  // namespace
