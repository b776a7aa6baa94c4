/*
 * Runs the search window against canned result pages on nginx. SetUp writes the pages and a home
 * search-engines.xml whose services point at them. Each test picks a service, searches for "abc",
 * and pumps until the search is no longer busy, then checks the listed URLs, the pages fetched,
 * the status text or nginx's access log. A page address is Host, then Query ending in the
 * lower-cased service name and "-", then the text, then Middle "-p" and the page number. Paged,
 * whose First is 1, therefore asks for /files/canned/paged-abc-p1. A link holding the NextPage
 * marker "-p" leads on to the next page.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "support/NginxServer.h"
#include "ui/FormSearch.h"
#include "ui/Screenshot.h"
#include "ui/SilentPort.h"
#include "ui/WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Column 2 holds each result's full URL.
std::vector<std::string> Urls(const TfoSearch& search) {
  std::vector<std::string> urls;
  for (int i = 0; i < search.Results->topLevelItemCount(); ++i) {
    urls.push_back(search.Results->topLevelItem(i)->text(2).toStdString());
  }
  return urls;
}

// The link text is irrelevant; only the href is read.
std::string Links(const std::vector<std::string>& hrefs) {
  std::string page = "<html><body>\n";
  for (const std::string& href : hrefs) page += "<a href=\"" + href + "\">x</a>\n";
  return page + "</body></html>\n";
}

// Canned result pages on nginx, and a home copy of search-engines.xml whose services point
// there: the copy in the home overrides the shipped table.
class SearchTest : public WindowFixture {
 protected:
  void SetUp() override {
    canned = nginx.WwwDir() + "/files/canned/";
    fs::create_directories(canned);
    host = nginx.Url("");
    const std::string bare = host.substr(7);
    // Two pages: the first links to the second, which links nowhere further.
    std::vector<std::string> first;
    for (int i = 0; i < 8; ++i)
      first.push_back("ftp://ftp.a.org/pub/p1-" + std::to_string(i) + ".zip");
    // A repeat of an earlier result, which must be listed once.
    first.push_back("ftp://ftp.a.org/pub/p1-0.zip");  // a duplicate
    // A relative link carrying the "-p" marker, which leads on to page 2.
    first.push_back("/files/canned/paged-abc-p2");
    WriteFileText(canned + "paged-abc-p1", Links(first));
    // p1-3 repeats a first-page result, so only p2-0 adds anything.
    WriteFileText(canned + "paged-abc-p2",
                  Links({"ftp://ftp.a.org/pub/p2-0.zip", "ftp://ftp.a.org/pub/p1-3.zip"}));
    // 35 results and a further page that must not be asked for.
    std::vector<std::string> many;
    // Thirty-five results are more than the limit at index 0 keeps.
    for (int i = 0; i < 35; ++i) many.push_back("ftp://ftp.b.org/m" + std::to_string(i) + ".bin");
    many.push_back("/files/canned/many-abc-p2");
    WriteFileText(canned + "many-abc-p1", Links(many));
    WriteFileText(canned + "many-abc-p2", Links({"ftp://ftp.b.org/late.bin"}));
    // The markers and the two clean-up rules.
    WriteFileText(canned + "rambler-abc-p0",
                  Links({"http://r.example/go.html?href=ftp://ftp.c.org/pub/r.zip",
                         "http://r.example/go.html?href=a/b.zip", "http://r.example/about.html"}));
    // The second link points back at the test server itself and must be dropped.
    WriteFileText(canned + "sunet-abc-p0",
                  Links({"/ftpsearch?hits=1&Navigate&query=ftp.d.org/pub/s.tgz",
                         "/ftpsearch?hits=2&Navigate&query=" + bare + "/"}));
    // Nothing found on the first page stops the search, whatever it links to.
    WriteFileText(canned + "empty-abc-p1", Links({"/files/canned/empty-abc-p2"}));
    WriteFileText(canned + "empty-abc-p2", Links({"ftp://ftp.e.org/never.zip"}));

    // LowerName keeps each Query in step with the canned file names, e.g. "Rambler" asks for
    // rambler-abc-p0.
    const auto service = [&](const std::string& name, const std::string& extra) {
      return "  <Service Name=\"" + name + "\" Host=\"" + host + "\" Query=\"/files/canned/" +
             LowerName(name) + "-\" Middle=\"-p\" NextPage=\"-p\" " + extra + "/>\r\n";
    };
    // "Missing" has no canned page, so nginx answers 404, and "Hostless" has no Host attribute at
    // all.
    WriteFileText(home.file("search-engines.xml"),
                  "<?xml version=\"1.0\"?>\r\n<SearchEngines Version=\"1.0\">\r\n"
                  " <Type Name=\"File\">\r\n" +
                      service("Paged", "First=\"1\" Step=\"1\" Result=\"ftp://\"") +
                      service("Many", "First=\"1\" Step=\"1\" Result=\"ftp://\"") +
                      service("Rambler",
                              "First=\"0\" Step=\"25\" Result=\"go.html?\" CutAfter=\"href=\" "
                              "CleanUp=\"Rambler\"") +
                      service("Sunet",
                              "First=\"0\" Step=\"1\" Result=\"ftpsearch?hits=\" "
                              "CutAfter=\"Navigate&query=\" CleanUp=\"Sunet\"") +
                      service("Empty", "First=\"1\" Step=\"1\" Result=\"ftp://\"") +
                      service("Missing", "First=\"1\" Step=\"1\" Result=\"ftp://\"") +
                      service("Bulk", "First=\"1\" Step=\"1\" Result=\"ftp://\"") +
                      "  <Service Name=\"Hostless\" Query=\"/q=\" Result=\"://\"/>\r\n"
                      " </Type>\r\n</SearchEngines>\r\n");
    Open();
    // Open returns a raw pointer; TearDown deletes it.
    search = TfoSearch::Open(*sucker, nullptr);
  }
  void TearDown() override { delete search; }

  static std::string LowerName(std::string name) {
    // Lower-cases only the first character and expects it to be an upper-case ASCII letter:
    // "Paged" becomes "paged".
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return name;
  }

  // Runs the service on "abc" with the limit at that index of the choice.
  void Run(const std::string& service, int limit) {
    // findText gives -1 for a service not offered, which the assertion below catches.
    search->OnBox->setCurrentIndex(search->OnBox->findText(QString::fromStdString(service)));
    ASSERT_GE(search->OnBox->currentIndex(), 0) << service;
    search->LimitBox->setCurrentIndex(limit);
    // The blanks around the text must be trimmed, since the canned pages are named with "abc".
    search->SearchText->setText("  abc ");
    search->Search();
    ASSERT_TRUE(loop.pumpUntil([&] { return !search->Busy(); }, 30s));
  }

  NginxServer nginx{MORVEX_TEST_SERVERS};
  std::string canned;
  std::string host;
  TfoSearch* search = nullptr;
};

TEST_F(SearchTest, ServicesWithoutAHostAreNotOffered) {
  // Every type is offered; one without a service says so and cannot search.
  ASSERT_EQ(search->AsBox->count(), 4);
  EXPECT_EQ(search->AsBox->itemText(3), "Video");
  // Seven of the eight services; Hostless is left out.
  EXPECT_EQ(search->OnBox->count(), 7);
  EXPECT_EQ(search->OnBox->findText("Hostless"), -1);
  EXPECT_TRUE(search->SearchButton->isEnabled());
  search->AsBox->setCurrentIndex(3);
  EXPECT_EQ(search->OnBox->count(), 0);
  EXPECT_FALSE(search->SearchButton->isEnabled());
  // With no service to choose, the status names the file to edit.
  EXPECT_NE(search->Status->text().indexOf("search-engines.xml"), -1);
  search->AsBox->setCurrentIndex(0);
  EXPECT_EQ(search->OnBox->count(), 7);
  EXPECT_TRUE(search->SearchButton->isEnabled());
}

TEST_F(SearchTest, ResultsOfTwoPagesAreListedOnce) {
  Run("Paged", 3);
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i)
    expected.push_back("ftp://ftp.a.org/pub/p1-" + std::to_string(i) + ".zip");
  expected.push_back("ftp://ftp.a.org/pub/p2-0.zip");
  EXPECT_EQ(Urls(*search), expected);
  // Page 2 holds no "-p" link, so the search stops after it.
  EXPECT_EQ(search->PagesFetched(), 2);
  // Eight distinct results on page 1 plus p2-0 make nine.
  EXPECT_EQ(search->Status->text().toStdString(), "Found 9 Items");
  // Column 0 shows only the file name.
  EXPECT_EQ(search->Results->topLevelItem(0)->text(0).toStdString(), "p1-0.zip");
}

TEST_F(SearchTest, TheLimitKeepsTwentyOfThirtyFiveAndAsksForNoFurtherPage) {
  // Cleared so the log shows only this search's requests.
  nginx.ClearAccessLog();
  Run("Many", 0);
  EXPECT_EQ(Urls(*search).size(), 20u);
  EXPECT_EQ(search->PagesFetched(), 1);
  // The limit was reached mid-page, so page 2 was never requested.
  EXPECT_EQ(nginx.AccessLog().find("many-abc-p2"), std::string::npos);
}

TEST_F(SearchTest, MarkersAndCleanUpRulesShapeTheResults) {
  Run("Rambler", 3);
  // The relative target a/b.zip and the link without the marker are both dropped.
  EXPECT_EQ(Urls(*search), (std::vector<std::string>{"ftp://ftp.c.org/pub/r.zip"}));
  EXPECT_EQ(search->Status->text().toStdString(), "Found One Item");
  Run("Sunet", 3);
  EXPECT_EQ(Urls(*search), (std::vector<std::string>{"ftp://ftp.d.org/pub/s.tgz"}));
}

TEST_F(SearchTest, AFirstPageWithoutResultsEndsTheSearch) {
  Run("Empty", 3);
  EXPECT_TRUE(Urls(*search).empty());
  EXPECT_EQ(search->PagesFetched(), 1);
  // Page 1 links to page 2, yet with nothing found there it is not fetched.
  EXPECT_EQ(search->Status->text().toStdString(), "No Item Found");
}

TEST_F(SearchTest, AFailingServiceSaysWhy) {
  Run("Missing", 3);
  const std::string status = search->Status->text().toStdString();
  // rfind at position 0 checks that the status starts with the prefix.
  EXPECT_EQ(status.rfind("Search failed: ", 0), 0u) << status;
  EXPECT_NE(status.find("404"), std::string::npos) << status;
}

TEST_F(SearchTest, ChosenResultsBecomeDownloads) {
  Run("Paged", 3);
  search->Results->topLevelItem(1)->setSelected(true);
  // Rows 1 and 8 are p1-1 and p2-0 in the order checked above.
  search->Results->topLevelItem(8)->setSelected(true);
  EXPECT_TRUE(search->DownloadButton->isEnabled());
  search->DownloadSelected();
  std::vector<std::string> added;
  sucker->ForEachDownload([&](TSDownload& d) { added.push_back(d.Url); });
  EXPECT_EQ(added, (std::vector<std::string>{"ftp://ftp.a.org/pub/p1-1.zip",
                                             "ftp://ftp.a.org/pub/p2-0.zip"}));
}

TEST_F(SearchTest, AbortEndsASearchThatWaitsAtOnce) {
  SilentPort silent;
  // The fixture's window is deleted so the next Open reads the rewritten file.
  delete search;
  WriteFileText(home.file("search-engines.xml"),
                "<?xml version=\"1.0\"?>\r\n<SearchEngines Version=\"1.0\">\r\n"
                " <Type Name=\"File\">\r\n  <Service Name=\"Silent\" Host=\"http://127.0.0.1:" +
                    std::to_string(silent.Port()) +
                    "\" Query=\"/q=\" Result=\"ftp://\"/>\r\n </Type>\r\n</SearchEngines>\r\n");
  // A time-out of 600,000 ms, ten minutes.
  sucker->Options.HttpTimeOut = 600000;
  search = TfoSearch::Open(*sucker, nullptr);
  search->SearchText->setText("abc");
  search->Search();
  EXPECT_TRUE(search->AbortButton->isEnabled());
  search->Abort();
  // Only the abort can end the wait: the time-out is ten minutes.
  ASSERT_TRUE(loop.pumpUntil([&] { return !search->Busy(); }, 60s));
  EXPECT_FALSE(search->AbortButton->isEnabled());
  // An aborted search that found nothing reports the same as an empty one.
  EXPECT_EQ(search->Status->text().toStdString(), "No Item Found");
}

// The benchmark's case (bench/search.sh): the time is printed, never judged here.
TEST_F(SearchTest, FiveThousandResultsAreListedWithoutALimit) {
  constexpr int kCount = 5000;
  std::vector<std::string> links;
  for (int i = 0; i < kCount; ++i) {
    // i % 3 is zero for 0, 3, 6 and so on, which end in .tar.gz, and the rest end in .zip; files
    // spread over 50 folders.
    links.push_back("ftp://ftp.bulk.org/pub/" + std::to_string(i % 50) + "/file" +
                    std::to_string(i) + (i % 3 ? ".zip" : ".tar.gz"));
  }
  WriteFileText(canned + "bulk-abc-p1", Links(links));
  const auto start = std::chrono::steady_clock::now();
  // Limit index 3 keeps everything, as the 5000 rows listed show.
  Run("Bulk", 3);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_EQ(search->Results->topLevelItemCount(), kCount);
  std::cout << "search: " << kCount << " results listed in " << ms << " ms" << std::endl;
}

// search.png of the README: results of two pages from nginx.
TEST_F(SearchTest, Screenshot) {
  Run("Paged", 3);
  // A fixed size keeps the picture the same from run to run.
  search->resize(700, 420);
  SaveScreenshot(*search, home.path(), "search.png");
}

}  // namespace
