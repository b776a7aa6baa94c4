#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/HttpDate.h"

namespace {

TEST(HttpDateTest, ReadsTheThreeFormsAndRejectsOthers) {
  struct Case {
    std::string text;
    bool valid;
    time_t expected;
  };
  const time_t kExample = 784111777;  // 1994-11-06 08:49:37 GMT
  const std::vector<Case> cases = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", true, kExample},
      {"Sunday, 06-Nov-94 08:49:37 GMT", true, kExample},
      {"Sun Nov  6 08:49:37 1994", true, kExample},
      {"Thu, 01 Jan 2037 00:00:00 GMT", true, 2114380800},
      {"Mon, 29 Feb 2016 23:59:59 GMT", true, 1456790399},
      {"Tuesday, 01-Jan-30 00:00:00 GMT", true, 1893456000},
      {"", false, 0},
      {"yesterday", false, 0},
      {"Sun, 06 Nov 1994", false, 0},
      {"Sun, 32 Nov 1994 08:49:37 GMT", false, 0},
      {"Sun, 06 Foo 1994 08:49:37 GMT", false, 0},
      {"Sun, 06 Nov 1994 24:00:00 GMT", false, 0},
      {"1994-11-06T08:49:37Z", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    time_t result = 0;
    EXPECT_EQ(ParseHttpDate(c.text, result), c.valid);
    if (c.valid) {
      EXPECT_EQ(result, c.expected);
    }
  }
}

}  // namespace
