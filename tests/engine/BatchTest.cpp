#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ClassAddUrls.h"
#include "engine/ClassBatch.h"
#include "engine/ClassDHttp.h"
#include "support/SuckerFixture.h"

namespace {

using K = TBatchSegment::TKind;

TBatchSegment Text(const std::string& text) {
  TBatchSegment s;
  s.Kind = K::Text;
  s.Text = text;
  return s;
}
TBatchSegment Chars(const std::string& first, const std::string& last) {
  TBatchSegment s;
  s.Kind = K::Characters;
  s.FirstChar = first;
  s.LastChar = last;
  return s;
}
TBatchSegment Numbers(int64_t first, int64_t last, int digits) {
  TBatchSegment s;
  s.Kind = K::Numbers;
  s.First = first;
  s.Last = last;
  s.Digits = digits;
  return s;
}

struct GenerationCase {
  const char* name;
  std::vector<TBatchSegment> segments;
  std::vector<std::string> lines;
};

TEST(Batch, EverySegmentCombinationInOrderTheFirstVaryingSlowest) {
  const GenerationCase cases[] = {
      {"numbered images",
       {Text("http://127.0.0.1/img"), Numbers(1, 3, 2), Text(".jpg")},
       {"http://127.0.0.1/img01.jpg", "http://127.0.0.1/img02.jpg", "http://127.0.0.1/img03.jpg"}},
      {"reversed numbers", {Numbers(3, 1, 1)}, {"1", "2", "3"}},
      {"three digits", {Numbers(7, 7, 3)}, {"007"}},
      {"zero with no digit count is still a digit", {Numbers(0, 1, 0)}, {"0", "1"}},
      {"negative", {Numbers(-2, -1, 2)}, {"-02", "-01"}},
      {"nested", {Chars("a", "b"), Numbers(1, 2, 1)}, {"a1", "a2", "b1", "b2"}},
      {"no segment", {}, {""}},
      {"code points", {Chars("\xC3\xA0", "\xC3\xA2")}, {"\xC3\xA0", "\xC3\xA1", "\xC3\xA2"}},
  };
  for (const GenerationCase& c : cases) {
    EXPECT_EQ(TSBatch::Generate(c.segments), c.lines) << c.name;
    EXPECT_EQ(TSBatch::Count(c.segments), c.lines.size()) << c.name;
  }
  std::vector<std::string> letters = TSBatch::Generate({Chars("z", "a")});
  ASSERT_EQ(letters.size(), 26u);
  EXPECT_EQ(letters.front(), "a");
  EXPECT_EQ(letters.back(), "z");
}

TEST(Batch, TooManyUrlsAreRefusedBeforeAnyIsMade) {
  EXPECT_EQ(TSBatch::Count({Numbers(1, 100000, 1)}), 100000u);
  EXPECT_NO_THROW(TSBatch::Generate({Numbers(1, 1000, 1), Numbers(1, 100, 1)}));
  EXPECT_THROW(TSBatch::Generate({Numbers(1, 1000, 1), Numbers(0, 100, 1)}), std::length_error);
  const std::vector<TBatchSegment> huge(5, Numbers(INT64_MIN, INT64_MAX, 1));
  EXPECT_EQ(TSBatch::Count(huge), UINT64_MAX);
  EXPECT_THROW(TSBatch::Generate(huge), std::length_error);
}

TEST(Batch, LinesWithoutASchemeBecomeWebOrFtpUrls) {
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1/a.zip", "http://127.0.0.1/a.zip"},
      {"ftp.example.org/a.zip", "ftp://ftp.example.org/a.zip"},
      {"https://127.0.0.1/a.zip", "https://127.0.0.1/a.zip"},
      {"HTTP://127.0.0.1/a.zip", "HTTP://127.0.0.1/a.zip"},
      {"ftp://127.0.0.1/a.zip", "ftp://127.0.0.1/a.zip"},
  };
  for (const auto& [line, url] : cases) EXPECT_EQ(TSBatch::LineUrl(line), url);
}

TEST(Batch, SegmentsShowTheirTextOrRange) {
  EXPECT_EQ(Text("abc").Caption(), "abc");
  EXPECT_EQ(Chars("a", "z").Caption(), "a -> z");
  EXPECT_EQ(Numbers(1, 10, 2).Caption(), "1 -> 10");
}

TEST(AddUrls, FillingKeepsTheLastOfEqualLinksAndDropsScriptsAndMail) {
  TSAddUrls list(
      "$\"http://127.0.0.1/page.html\",\"http://127.0.0.1/A.zip\",\"javascript:go()\","
      "\"MAILTO:me@127.0.0.1\",\"http://127.0.0.1/javascript-guide.pdf\",\"HTTP://127.0.0.1/"
      "A.zip\","
      "\"http://127.0.0.1/a.zip\",\"http://127.0.0.1/dir/\", \"http://127.0.0.1/mailto.txt\"");
  EXPECT_EQ(list.PageLocation, "http://127.0.0.1/page.html");
  std::vector<std::pair<std::string, std::string>> rows;
  for (const TSAddUrls::TRow& row : list.Rows) {
    rows.emplace_back(row.FileName, row.Url);
    EXPECT_TRUE(row.Checked);
  }
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                      {"javascript-guide.pdf", "http://127.0.0.1/javascript-guide.pdf"},
                      {"A.zip", "HTTP://127.0.0.1/A.zip"},
                      {"a.zip", "http://127.0.0.1/a.zip"},
                      {"index.htm", "http://127.0.0.1/dir/"},
                      {"mailto.txt", "http://127.0.0.1/mailto.txt"},
                  }));
}

TEST(AddUrls, UnbalancedQuotesAndEmptyTextsFillWhatTheyHold) {
  TSAddUrls open("$\"http://127.0.0.1/p.html\",\"http://127.0.0.1/a b.zip");
  ASSERT_EQ(open.Rows.size(), 1u);
  EXPECT_EQ(open.Rows[0].Url, "http://127.0.0.1/a b.zip");
  for (const char* text : {"", "$", "$\"http://127.0.0.1/p.html\""}) {
    TSAddUrls empty(text);
    EXPECT_TRUE(empty.Rows.empty()) << text;
  }
}

TEST(AddUrls, CheckCommands) {
  TSAddUrls list("$p,http://h/one.zip,http://h/two.ZIP,http://h/three.txt");
  list.CheckAll(false);
  EXPECT_EQ(list.CheckedCount(), 0);
  list.CheckContaining(".zip");
  EXPECT_EQ(list.CheckedCount(), 2);
  list.Invert();
  EXPECT_EQ(list.CheckedCount(), 1);
  EXPECT_TRUE(list.Rows[2].Checked);
  list.CheckContaining("ONE");
  EXPECT_EQ(list.CheckedCount(), 2) << "checking never unticks";
  list.CheckAll(true);
  EXPECT_EQ(list.CheckedCount(), 3);
}

class BulkAddTest : public SuckerFixture {
 protected:
  BulkAddTest() {
    LoadOptions(" <MaxWebFiles>0</MaxWebFiles>\r\n <MaxFtpFiles>0</MaxFtpFiles>\r\n");
  }
};

TEST_F(BulkAddTest, TickedRowsAreAddedInOrderWithThePageAsRefererUnlessTurnedOff) {
  for (bool useReferer : {true, false}) {
    SCOPED_TRACE(useReferer);
    TSDownloads& web = sucker->WebScheduler.Downloads;
    while (web.Count() > 0) sucker->WebScheduler.RemoveById(web.Item(0).Id);
    TSAddUrls list(
        "$http://127.0.0.1:1/p.html,http://127.0.0.1:1/1.bin,http://127.0.0.1:1/2.bin,"
        "gopher://127.0.0.1:1/3.bin,http://127.0.0.1:1/4.bin");
    list.Rows[1].Checked = false;
    list.UseReferer = useReferer;
    int steps = 0;
    EXPECT_EQ(list.AddChecked(*sucker, [&] { ++steps; }), 2);
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(web.Count(), 2);
    EXPECT_EQ(web.Item(0).Url, "http://127.0.0.1:1/1.bin");
    EXPECT_EQ(web.Item(1).Url, "http://127.0.0.1:1/4.bin");
    EXPECT_EQ(static_cast<TSDHttp&>(web.Item(1)).Referer,
              useReferer ? "http://127.0.0.1:1/p.html" : "");
  }
}

TEST_F(BulkAddTest, BatchLinesBecomeWebAndFtpDownloads) {
  EXPECT_EQ(TSBatch::AddAll(
                *sucker, {"127.0.0.1:1/a.zip", "ftp.127.0.0.1/b.zip", "https://127.0.0.1:1/c.zip"}),
            3);
  ASSERT_EQ(sucker->WebScheduler.Downloads.Count(), 2);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Item(0).Url, "http://127.0.0.1:1/a.zip");
  EXPECT_EQ(sucker->WebScheduler.Downloads.Item(1).Url, "https://127.0.0.1:1/c.zip");
  ASSERT_EQ(sucker->FtpScheduler.Downloads.Count(), 1);
  EXPECT_EQ(sucker->FtpScheduler.Downloads.Item(0).Url, "ftp://ftp.127.0.0.1/b.zip");
}

}  // namespace
