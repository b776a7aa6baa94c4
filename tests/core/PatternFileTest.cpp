/*
 * Checks three pattern list helpers: Read returns one pattern per non-empty line, Import adds to
 * an XML list only the patterns it lacks, and Export picks patterns by index for Write to save.
 */
#include <gtest/gtest.h>

#include "core/PatternFile.h"
#include "core/XuXml.h"
#include "support/TempDir.h"

namespace {

TEST(PatternFile, ReadsEveryLineForm) {
  TempDir dir;
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> patterns;
  } cases[] = {
      {"LF", "*casino*\n*poker*\n", {"*casino*", "*poker*"}},
      {"CR LF, BOM, empty lines",
       "\xEF\xBB\xBF*casino*\r\n\r\n\r\n*@junk.test\r\n",
       {"*casino*", "*@junk.test"}},
      {"no last line end", "a\nb", {"a", "b"}},
      {"UTF-8 kept", "*caf\xC3\xA9*\n", {"*caf\xC3\xA9*"}},
      {"empty", "", {}},
  };
  // The same file is rewritten for each case, so every read sees only that case's text.
  for (const auto& c : cases) {
    WriteFileText(dir.file("list.pf"), c.text);
    EXPECT_EQ(patternfile::Read(dir.file("list.pf")), c.patterns) << c.name;
  }
  EXPECT_THROW(patternfile::Read(dir.file("missing.pf")), std::system_error);
}

TEST(PatternFile, ImportAppendsNewLinesOnly) {
  TXuXmlElem list("PopSpamRules");
  list.Elems().Add("Item").Props().Add("Value", "*@junk.test");
  // The result is 2: the pattern already listed and the repeated ads@* are skipped, but matching
  // is case-sensitive, so the uppercase variant is added.
  EXPECT_EQ(patternfile::Import(list, {"*@junk.test", "ads@*", "ads@*", "*@JUNK.test"}), 2);
  EXPECT_EQ(patternfile::Export(list, {}),
            (std::vector<std::string>{"*@junk.test", "ads@*", "*@JUNK.test"}));
}

TEST(PatternFile, ExportSelectedOrAllRoundTrips) {
  TempDir dir;
  TXuXmlElem list("PopupTitles");
  for (const char* pattern : {"a*", "b*", "c*"})
    list.Elems().Add("Item").Props().Add("Value", pattern);
  // Indexes are taken in the given order, and 7, beyond the three items, is dropped; an empty
  // selection exports every item.
  EXPECT_EQ(patternfile::Export(list, {2, 0, 7}), (std::vector<std::string>{"c*", "a*"}));
  patternfile::Write(dir.file("out.pf"), patternfile::Export(list, {}));
  // Every pattern is written with an LF ending, including the last one.
  EXPECT_EQ(ReadFileText(dir.file("out.pf")), "a*\nb*\nc*\n");
  EXPECT_EQ(patternfile::Read(dir.file("out.pf")), patternfile::Export(list, {}));
}

}  // namespace
