/*
 * Checks ReadCommaText against a table of inputs, each paired with the exact entries it must
 * return; a failing case is reported with its input text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CommaText.h"

namespace {

struct CommaCase {
  const char* text;
  std::vector<std::string> entries;
};

TEST(CommaText, EntriesAreSeparatedByCommasBlanksAndLineBreaksUnlessQuoted) {
  // Blanks around a comma merge into it, but two commas with nothing between them give an empty
  // entry, and text right after a closing quote starts a new entry.
  const CommaCase cases[] = {
      {"", {}},
      {"   ", {}},
      {".zip,.exe", {".zip", ".exe"}},
      {".zip .exe\r\n.rar", {".zip", ".exe", ".rar"}},
      {" .zip , .exe ", {".zip", ".exe"}},
      {"\"a b\",\"c,d\"", {"a b", "c,d"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"\"", {""}},
      // A quote left open runs to the end.
      {"\"a\",\"b, c", {"a", "b, c"}},
      {"\"a\"b", {"a", "b"}},
  };
  for (const CommaCase& c : cases) {
    EXPECT_EQ(ReadCommaText(c.text), c.entries) << c.text;
  }
}

}  // namespace
