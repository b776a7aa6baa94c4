/*
 * Expands page templates whose %%NAME?MODIFIER=...%% tags take values and table rows from a
 * TTemplateData source and files from a loader. FakeData serves both from maps and counts the
 * Table calls. The fixture's Expand builds a new template for every call, with a loader that
 * throws for unknown files. The tests cover modifiers, UTF-8 aware truncation, tables, includes,
 * HTML escaping and the limits on depth and size.
 */
#include "remote/PageTemplate.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "remote/RemoteLimits.h"

namespace {

using remote::TPageTemplate;
using remote::TRowList;

class FakeData : public remote::TTemplateData {
 public:
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<TRowList>> tables;
  int tableCalls = 0;

  // nullopt marks an unknown name, which expands to nothing.
  std::optional<std::string> Value(const std::string& name) override {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  // A negative maxCount returns every row; otherwise only the first maxCount rows are returned.
  // operator[] makes an unknown table an empty one.
  std::vector<TRowList> Table(const std::string& name, int64_t maxCount) override {
    ++tableCalls;
    std::vector<TRowList> rows = tables[name];
    if (maxCount >= 0 && rows.size() > static_cast<size_t>(maxCount)) rows.resize(maxCount);
    return rows;
  }
};

class PageTemplateTest : public ::testing::Test {
 protected:
  // escape is passed on to the template; tests that need raw bytes turn it off.
  std::string Expand(const std::string& text, bool escape = true) {
    TPageTemplate page(
        [this](const std::string& name) {
          auto it = files.find(name);
          // The exception leaves Expand unchanged; the tests on missing files depend on it.
          if (it == files.end()) throw std::runtime_error("no file " + name);
          return it->second;
        },
        data, escape);
    return page.Expand(text);
  }

  FakeData data;
  std::map<std::string, std::string> files;
};

// Each result ends with CRLF and line breaks become CRLF. ZERO replaces "0" or an empty value.
// FORMAT gives sizes such as 1234567 to "1.2 MB" and 0 to "0k". MAXLENGTH n keeps the last n
// characters after "...", while -n keeps the first n before "...". A value already that short, or
// a count that is not a number, leaves the text untouched.
TEST_F(PageTemplateTest, TagsAndModifiers) {
  data.values = {{"DATETIME", "13/12/2026 10:00:00"},
                 {"SPEED", "0"},
                 {"COUNTER", "1234567"},
                 {"HTTPCOUNT", "2"},
                 {"DOWNLOAD_DIR", ""}};
  struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"a %% b", "a  b\r\n"},                       // a lone "%%" is dropped
      {"%%datetime%%", "13/12/2026 10:00:00\r\n"},  // names in any case
      {"%%SPEED?ZERO=-%%", "-\r\n"},
      {"%%DOWNLOAD_DIR?ZERO=none%%", "none\r\n"},
      {"%%SPEED?FORMAT=true%%", "0k\r\n"},
      {"%%SPEED?FORMAT=TRUE,ZERO=-%%", "-\r\n"},
      {"%%HTTPCOUNT?ZERO=-%%", "2\r\n"},
      {"%%COUNTER?MAXLENGTH=5%%", "...34567\r\n"},
      {"%%COUNTER?MAXLENGTH=-5%%", "12345...\r\n"},
      {"%%COUNTER?MAXLENGTH=7%%", "1234567\r\n"},
      {"%%COUNTER?MAXLENGTH=x%%", "1234567\r\n"},
      {"%%COUNTER?FORMAT=TRUE%%", "1.2 MB\r\n"},
      {"%%HTTPCOUNT?FORMAT=TRUE%%", "2 B\r\n"},
      {"%%UNKNOWN%%|", "|\r\n"},
      {"%%COUNTER?\"MAXLENGTH=3\" ZERO=x%%", "...567\r\n"},
      {"l1\nl2\r\nl3\r", "l1\r\nl2\r\nl3\r\n"},
      {"", "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
}

// The length counts letters, not bytes: "déjà" keeps "jà", three bytes, for 2. Escaping is off so
// the bytes compare directly.
TEST_F(PageTemplateTest, MaxLengthNeverSplitsALetter) {
  data.values = {{"NAME", "d\xC3\xA9j\xC3\xA0"}};  // "déjà"
  EXPECT_EQ(Expand("%%NAME?MAXLENGTH=2%%", false), "...j\xC3\xA0\r\n");
  EXPECT_EQ(Expand("%%NAME?MAXLENGTH=-2%%", false), "d\xC3\xA9...\r\n");
}

// The row template sees each row's values and the page's own values (HTTPCOUNT), and 2048 formats
// to "2.0 KB". A table tag needs both NORMAL and EMPTY even when only one would be used: each
// missing one throws.
TEST_F(PageTemplateTest, TablesFromRowTemplates) {
  files["row.inc"] = "<%%DOWNLOAD_NAME%%:%%DOWNLOAD_SIZE?FORMAT=TRUE%%:%%HTTPCOUNT%%>";
  files["none.inc"] = "nothing";
  data.values = {{"HTTPCOUNT", "2"}};
  data.tables["DOWNLOADS_TABLE"] = {{{"DOWNLOAD_NAME", "a"}, {"DOWNLOAD_SIZE", "2048"}},
                                    {{"DOWNLOAD_NAME", "b"}, {"DOWNLOAD_SIZE", "0"}}};
  EXPECT_EQ(Expand("[%%DOWNLOADS_TABLE?NORMAL=row.inc,EMPTY=none.inc%%]"),
            "[<a:2.0 KB:2><b:0k:2>]\r\n");
  // A row variable means nothing outside its row.
  EXPECT_EQ(Expand("%%DOWNLOAD_NAME%%."), ".\r\n");
  // FakeData has no HISTORY_TABLE, so it is empty and the EMPTY file is used.
  EXPECT_EQ(Expand("%%HISTORY_TABLE?NORMAL=row.inc,EMPTY=none.inc%%"), "nothing\r\n");
  // Without its files the page fails.
  EXPECT_THROW(Expand("%%HISTORY_TABLE?NORMAL=row.inc%%"), std::runtime_error);
  EXPECT_THROW(Expand("%%DOWNLOADS_TABLE?EMPTY=none.inc%%"), std::runtime_error);
  EXPECT_THROW(Expand("%%INCLUDE?FILE=gone.inc%%"), std::runtime_error);
}

// Every row prints "u ", so counting 'u' counts rows: 50 of 120 by default, 7 with MAXCOUNT=7.
TEST_F(PageTemplateTest, HistoryShowsTheNewestFiftyUnlessTold) {
  files["row.inc"] = "%%HISTORY_URL%% ";
  for (int i = 0; i < 120; ++i) data.tables["HISTORY_TABLE"].push_back({{"HISTORY_URL", "u"}});
  auto count = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find('u'); at != std::string::npos; at = text.find('u', at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(Expand("%%HISTORY_TABLE?NORMAL=row.inc,EMPTY=row.inc%%")), 50u);
  EXPECT_EQ(count(Expand("%%HISTORY_TABLE?MAXCOUNT=7,NORMAL=row.inc,EMPTY=row.inc%%")), 7u);
}

// Text from included files is expanded, but values and row values are inserted literally and
// HTML-escaped. A tag inside a value is never run, which tableCalls == 1 confirms. A file that
// includes itself throws std::length_error.
TEST_F(PageTemplateTest, IncludedFilesAreExpandedButValuesAreData) {
  files["head.inc"] = "<b>%%HTTPCOUNT%%</b>%%INCLUDE?FILE=foot.inc%%";
  files["foot.inc"] = "<i>end</i>";
  files["row.inc"] = "<td>%%DOWNLOAD_NAME%%</td><td>%%DOWNLOAD_URL%%</td>";
  files["self.inc"] = "x%%INCLUDE?FILE=self.inc%%";
  data.values = {{"HTTPCOUNT", "%%INCLUDE?FILE=foot.inc%%"}};
  data.tables["DOWNLOADS_TABLE"] = {
      {{"DOWNLOAD_NAME", "%%DOWNLOADS_TABLE?NORMAL=row.inc%%"},
       {"DOWNLOAD_URL", "http://h/<script>alert(1)</script>?a=\"b\"&c='d'"}},
      {{"DOWNLOAD_NAME", "<?php system('id'); ?>"}, {"DOWNLOAD_URL", "%%INCLUDE?FILE=..%%"}}};
  // The HTTPCOUNT value comes out as tag text, while foot.inc, included by the file, is expanded.
  EXPECT_EQ(Expand("%%INCLUDE?FILE=head.inc%%"), "<b>%%INCLUDE?FILE=foot.inc%%</b><i>end</i>\r\n");
  EXPECT_EQ(
      Expand("%%DOWNLOADS_TABLE?NORMAL=row.inc%%"),
      "<td>%%DOWNLOADS_TABLE?NORMAL=row.inc%%</td>"
      "<td>http://h/&lt;script&gt;alert(1)&lt;/script&gt;?a=&quot;b&quot;&amp;c=&#39;d&#39;</td>"
      "<td>&lt;?php system(&#39;id&#39;); ?&gt;</td><td>%%INCLUDE?FILE=..%%</td>\r\n");
  EXPECT_EQ(data.tableCalls, 1);
  // A file that includes itself ends at the depth limit: no page rather than a crash.
  EXPECT_THROW(Expand("%%INCLUDE?FILE=self.inc%%"), std::length_error);
}

// From l20, ten doubling levels reach l30, so 2^10 copies of a 1 MiB file, 1 GiB in all; expansion
// must throw std::length_error instead.
TEST_F(PageTemplateTest, PagesThatWouldGrowWithoutBoundFail) {
  // Each level doubles the page: 2^30 copies would be far past the page limit.
  for (int i = 0; i < 30; ++i) {
    files["l" + std::to_string(i) + ".inc"] = "%%INCLUDE?FILE=l" + std::to_string(i + 1) +
                                              ".inc%%%%INCLUDE?FILE=l" + std::to_string(i + 1) +
                                              ".inc%%";
  }
  files["l30.inc"] = std::string(1 << 20, 'x');
  EXPECT_THROW(Expand("%%INCLUDE?FILE=l20.inc%%"), std::length_error);
  // Tables in row templates, 8 deep with 10 rows each and no text: 10^8 tags, not bytes.
  for (int i = 0; i < 8; ++i) {
    files["n" + std::to_string(i) + ".inc"] =
        "%%DOWNLOADS_TABLE?NORMAL=n" + std::to_string(i + 1) + ".inc%%";
  }
  files["n8.inc"] = "%%X%%";
  // Ten empty rows at each of eight nested tables make 10^8 expansions of %%X%%, which is unknown
  // and yields nothing. The limit therefore has to count tags, not only bytes written.
  data.tables["DOWNLOADS_TABLE"] = std::vector<TRowList>(10, TRowList{});
  EXPECT_THROW(Expand("%%INCLUDE?FILE=n0.inc%%"), std::length_error);
}

}  // namespace
