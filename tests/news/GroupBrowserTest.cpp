/*
 * Tests TGroupBrowser, which groups a newsgroup's overview lines into one row per post. Gather
 * takes lines and processes them in batches of ten, and Flush handles the rest. Parts with the
 * same name and count merge into one row. Sort changes only the order list, never the rows.
 * Checked rows turn into a list of articles to fetch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/GroupBrowser.h"

namespace {

TNntpOverview Line(int64_t number, const std::string& subject, int64_t bytes = 400,
                   const std::string& from = "Poster <poster@test.invalid>", double date = 0) {
  TNntpOverview line;
  line.Number = number;
  line.Subject = subject;
  line.From = from;
  line.Bytes = bytes;
  line.Date = date;
  return line;
}

std::vector<std::string> Names(const TGroupBrowser& browser) {
  std::vector<std::string> names;
  for (size_t index : browser.Order()) names.push_back(browser.Rows()[index].Name);
  return names;
}

// Gather returns true when a line completes a batch of ten. With 25 lines that happens at 10 and
// 20, and the last five wait for Flush. TakeChanged hands each changed row over once.
TEST(GroupBrowserTest, LinesAreProcessedInTensAndTheRestAtTheEnd) {
  TGroupBrowser browser;
  std::vector<size_t> rowsAfterBatch;
  for (int i = 1; i <= 25; ++i) {
    if (browser.Gather(Line(i, "message " + std::to_string(i))))
      rowsAfterBatch.push_back(browser.Rows().size());
  }
  EXPECT_EQ(rowsAfterBatch, (std::vector<size_t>{10, 20}));
  EXPECT_EQ(browser.Processed(), 20u);
  browser.Flush();
  EXPECT_EQ(browser.Rows().size(), 25u);
  EXPECT_EQ(browser.Processed(), 25u);
  EXPECT_EQ(browser.TakeChanged().size(), 25u);
  EXPECT_TRUE(browser.TakeChanged().empty());
  browser.Clear();
  EXPECT_TRUE(browser.Rows().empty());
  EXPECT_EQ(browser.Processed(), 0u);
}

TEST(GroupBrowserTest, PartsOfAPostGatherInOneRow) {
  TGroupBrowser browser;
  browser.Gather(Line(7, "x (1/2)", 400, "Poster <poster@test.invalid>", 100));
  browser.Gather(Line(9, "x (2/2)", 800, "other@test.invalid", 200));
  browser.Flush();
  ASSERT_EQ(browser.Rows().size(), 1u);
  const TBrowserRow& row = browser.Rows()[0];
  EXPECT_EQ(row.Name, "x");
  EXPECT_EQ(TGroupBrowser::PartsText(row), "2/2");
  EXPECT_TRUE(row.Complete());
  // Sizes count as three quarters of the overview bytes: 400 gives 300 and 800 gives 600.
  EXPECT_EQ(row.Size, 300 + 600);
  // The first line seen gives the date and the author.
  EXPECT_EQ(row.Date, 100);
  // The address is taken out of the "Name <address>" form.
  EXPECT_EQ(row.Author, "poster@test.invalid");
  EXPECT_EQ(row.Articles, (std::map<int32_t, int64_t>{{1, 7}, {2, 9}}));
}

TEST(GroupBrowserTest, RowsOfEachKindOfLine) {
  const struct {
    const char* subject;
    int64_t bytes;
    const char* from;
    const char* name;
    const char* parts;
    int64_t size;
    const char* author;
  } cases[] = {
      {"plain text", 401, "Name <a@b.invalid>", "plain text", "1/1", 300, "a@b.invalid"},
      {"pic.jpg yEnc (1/3)", 401, "a@b.invalid (Some Name)", "pic.jpg yEnc", "1/3", 401,
       "a@b.invalid"},
      {"zero part (0/0)", 8, "a@b.invalid", "zero part", "1/1", 6, "a@b.invalid"},
      // A part past its count has no slot: a message of its own.
      {"odd (5/3)", 4, "a@b.invalid", "odd (5/3)", "1/1", 3, "a@b.invalid"},
      {"huge", int64_t{1} << 62, "a@b.invalid", "huge", "1/1", (int64_t{1} << 62) / 4 * 3,
       "a@b.invalid"},
  };
  for (const auto& c : cases) {
    TGroupBrowser browser;
    browser.Gather(Line(1, c.subject, c.bytes, c.from));
    browser.Flush();
    ASSERT_EQ(browser.Rows().size(), 1u) << c.subject;
    const TBrowserRow& row = browser.Rows()[0];
    EXPECT_EQ(row.Name, c.name) << c.subject;
    EXPECT_EQ(TGroupBrowser::PartsText(row), c.parts) << c.subject;
    EXPECT_EQ(row.Complete(), std::string(c.parts) == "1/1") << c.subject;
    EXPECT_EQ(row.Size, c.size) << c.subject;
    EXPECT_EQ(row.Author, c.author) << c.subject;
  }
}

// A second part 1 cannot share the first row, so it opens row 1. Part 2/2 then fills the first
// row, which has a free slot, and "(2/3)" differs in count and starts a third row.
TEST(GroupBrowserTest, APartSeenTwiceStartsAnotherPost) {
  TGroupBrowser browser;
  for (const char* subject : {"post (1/2)", "post (1/2)", "post (2/2)", "post (2/3)"})
    browser.Gather(Line(1, subject));
  browser.Flush();
  ASSERT_EQ(browser.Rows().size(), 3u);
  EXPECT_EQ(TGroupBrowser::PartsText(browser.Rows()[0]), "2/2");
  EXPECT_EQ(TGroupBrowser::PartsText(browser.Rows()[1]), "1/2");
  EXPECT_EQ(TGroupBrowser::PartsText(browser.Rows()[2]), "1/3");
}

// Three of five parts: three downloads numbered 1 to 3 in part order, so the binary's slots
// all fill and it decodes with its hole.
TEST(GroupBrowserTest, CheckedPostsBecomeArticlesNumberedByThePartsFound) {
  // Row 0 is big.bin because it was gathered first. Its parts 1, 2 and 4 come out in part order as
  // articles 11, 12 and 14, renumbered 1/3 to 3/3 after the parts found. CheckAll adds "single",
  // which is named with "(1/1)".
  TGroupBrowser browser;
  browser.Gather(Line(14, "big.bin (4/5)"));
  browser.Gather(Line(11, "big.bin (1/5)"));
  browser.Gather(Line(12, "big.bin (2/5)"));
  browser.Gather(Line(20, "single"));
  browser.Flush();
  EXPECT_TRUE(browser.CheckedArticles("alt.test").empty());
  browser.SetChecked(0, true);
  const std::vector<TGroupBrowser::TArticle> articles = browser.CheckedArticles("alt.test");
  ASSERT_EQ(articles.size(), 3u);
  const struct {
    const char* url;
    int64_t number;
    const char* name;
  } expected[] = {{"news://alt.test/11", 11, "big.bin (1/3)"},
                  {"news://alt.test/12", 12, "big.bin (2/3)"},
                  {"news://alt.test/14", 14, "big.bin (3/3)"}};
  for (size_t i = 0; i < articles.size(); ++i) {
    EXPECT_EQ(articles[i].Url, expected[i].url);
    EXPECT_EQ(articles[i].Number, expected[i].number);
    EXPECT_EQ(articles[i].Name, expected[i].name);
  }
  browser.CheckAll(true);
  EXPECT_EQ(browser.CheckedArticles("alt.test").size(), 4u);
  EXPECT_EQ(browser.CheckedArticles("alt.test").back().Name, "single (1/1)");
  browser.CheckAll(false);
  EXPECT_TRUE(browser.CheckedArticles("alt.test").empty());
}

// Sorting the same column twice reverses it. Sizes are 30, 300 and 600 for Alpha, gamma and beta.
// The Parts step puts the two complete 1/1 rows first and keeps them in the order of the step
// before, beta then Alpha.
TEST(GroupBrowserTest, SortingByAColumnAndAgainReversed) {
  TGroupBrowser browser;
  browser.Gather(Line(1, "beta", 800, "c@x.invalid", 30));
  browser.Gather(Line(2, "Alpha", 40, "b@x.invalid", 20));
  browser.Gather(Line(3, "gamma (1/2)", 400, "A@x.invalid", 10));
  browser.Flush();
  using C = TGroupBrowser::TColumn;
  const struct {
    C column;
    std::vector<std::string> names;
  } steps[] = {
      {C::Name, {"Alpha", "beta", "gamma"}},   {C::Name, {"gamma", "beta", "Alpha"}},
      {C::Size, {"Alpha", "gamma", "beta"}},   {C::Date, {"gamma", "Alpha", "beta"}},
      {C::Author, {"gamma", "Alpha", "beta"}}, {C::Author, {"beta", "Alpha", "gamma"}},
      {C::Parts, {"beta", "Alpha", "gamma"}},
  };
  for (const auto& step : steps) {
    browser.Sort(step.column);
    EXPECT_EQ(Names(browser), step.names) << static_cast<int>(step.column);
  }
  // A row's index stays whatever the order shown.
  EXPECT_EQ(browser.Rows()[0].Name, "beta");
}

}  // namespace
