/*
 * Unit tests of TSearchResults and TSearchEngines with no network. They cover how page addresses
 * are built from a service, how links on a page are filtered, cut, cleaned and counted once, where
 * the limit stops, and how the engines table is read. Each test starts from one baseline service
 * and changes only the fields under test.
 */
#include <gtest/gtest.h>

#include "core/XuXml.h"
#include "ui/SearchEngines.h"
#include "ui/SearchResults.h"

namespace {

// A plain service that the tests alter field by field.
TSearchService Service() {
  TSearchService s;
  s.Name = "Test";
  s.Host = "http://search.example";
  s.Query = "/find?q=";
  s.Middle = "&page=";
  s.First = 1;
  s.Step = 1;
  s.Result = "ftp://";
  s.NextPage = "&page=";
  return s;
}

TEST(SearchResultsTest, PagesAreAskedFromTheFirstNumberOnByTheStep) {
  TSearchService s = Service();
  s.First = 0;
  s.Step = 20;
  s.Middle = "&l=%home%&skip=";
  // In the query text a space becomes "+" and "+" becomes "%2B", and %home% in Middle is replaced
  // with Host.
  TSearchResults results(s, "big file+1.zip", 0);
  EXPECT_EQ(results.NextPageUrl(),
            "http://search.example/find?q=big+file%2B1.zip&l=http://search.example&skip=0");
  // Each call moves on by Step: First 0, then 0 + 20.
  EXPECT_EQ(results.NextPageUrl(),
            "http://search.example/find?q=big+file%2B1.zip&l=http://search.example&skip=20");
}

TEST(SearchResultsTest, ResultsAreCleanedDroppedAndCountedOnce) {
  TSearchService s = Service();
  s.Result = "://";
  s.Skip = "gozilla";
  // Extensions match regardless of case, since lower-case "one.zip" passes ".ZIP".
  s.Extensions = ".ZIP,.RPM";
  TSearchResults results(s, "x", 0);
  // Asks for page 1 first, so the "&page=2" link marks a further page.
  results.NextPageUrl();
  bool more = false;
  const std::vector<std::string> added = results.AddPage(
      {"ftp://a.org/pub/one.zip", "ftp://a.org/pub/one.zip", "http://a.org/Two%2520x.RPM",
       "http://www.gozilla.com/three.zip", "ftp://a.org/readme.txt", "ftp://a.org/dir/",
       "/local.zip", "/find?q=x&page=2"},
      more);
  // The duplicate, the gozilla link, readme.txt, the folder and the scheme-less /local.zip are
  // dropped, and "%2520" is decoded once to "%20".
  EXPECT_EQ(added,
            (std::vector<std::string>{"ftp://a.org/pub/one.zip", "http://a.org/Two%20x.RPM"}));
  EXPECT_TRUE(more);
  // A page without the next number's marker is the last.
  results.NextPageUrl();
  // Now on page 2, a "&page=2" link no longer signals a further page.
  results.AddPage({"ftp://b.org/x.zip", "/find?q=x&page=2"}, more);
  EXPECT_FALSE(more);
}

TEST(SearchResultsTest, CutMarkersKeepThePartBetweenThem) {
  TSearchService s = Service();
  s.Result = "PopupImage.asp?IID=";
  s.CutAfter = ";URL=";
  s.CutBefore = "&";
  TSearchResults results(s, "x", 0);
  bool more = false;
  EXPECT_EQ(results.AddPage({"/PopupImage.asp?IID=7;URL=pics.example/cat.jpg&w=1"}, more),
            (std::vector<std::string>{"http://pics.example/cat.jpg"}));
}

TEST(SearchResultsTest, TheTwoCleanUpRules) {
  TSearchService rambler = Service();
  rambler.Result = "go.html?";
  rambler.CutAfter = "href=";
  rambler.CleanUp = "Rambler";
  TSearchResults r(rambler, "x", 0);
  bool more = false;
  // Under Rambler a cut result without a scheme, a/b.zip, is dropped.
  EXPECT_EQ(r.AddPage({"http://r.example/go.html?href=ftp://ftp.a.org/pub/x.zip",
                       "http://r.example/go.html?href=a/b.zip"},
                      more),
            (std::vector<std::string>{"ftp://ftp.a.org/pub/x.zip"}));

  TSearchService sunet = Service();
  sunet.Host = "http://ftpsearch.example:8080";
  sunet.Result = "ftpsearch?hits=";
  sunet.CutAfter = "Navigate&query=";
  sunet.CleanUp = "Sunet";
  TSearchResults n(sunet, "x", 0);
  EXPECT_EQ(n.AddPage({"/ftpsearch?hits=1&Navigate&query=ftp.b.org/pub/y.tgz",
                       "/ftpsearch?hits=2&Navigate&query=ftpsearch.example:8080/"},
                      more),
            (std::vector<std::string>{"ftp://ftp.b.org/pub/y.tgz"}));
}

TEST(SearchResultsTest, TheLimitStopsAddingMidPage) {
  TSearchResults results(Service(), "x", 20);
  std::vector<std::string> links;
  for (int i = 0; i < 35; ++i) links.push_back("ftp://h/f" + std::to_string(i) + ".bin");
  bool more = false;
  EXPECT_EQ(results.AddPage(links, more).size(), 20u);
  // Twenty of thirty-five links added, and the results report the limit reached.
  EXPECT_TRUE(results.LimitReached());
}

TEST(SearchEnginesTest, TheShippedTableOffersOnlyServicesWithAHost) {
  TXuXml document;
  // Reads the shipped table and requires every service it keeps to have both a Host and a Result.
  document.LoadFromFile(std::string(MORVEX_RESOURCES_DIR) + "/search-engines.xml");
  const std::vector<TSearchType> types = TSearchEngines::Read(document.Root());
  ASSERT_FALSE(types.empty());
  for (const TSearchType& type : types) {
    for (const TSearchService& service : type.Services) {
      EXPECT_FALSE(service.Host.empty()) << service.Name;
      EXPECT_FALSE(service.Result.empty()) << service.Name;
    }
  }
  // In the store's dialect an ampersand stands as it is.
  document.LoadFromString(
      "<?xml version=\"1.0\"?>\r\n<SearchEngines>\r\n <Type Name=\"File\">\r\n"
      "  <Service Name=\"Rambler\" Host=\"http://h/\" Query=\"/s?a=1&w=\" "
      "Middle=\"&&hu=1&pn=\" First=\"0\" Step=\"25\" Result=\"go.html?\" "
      "CleanUp=\"Rambler\"/>\r\n"
      "  <Service Name=\"Hostless\" Host=\"\" Query=\"/q=\" Result=\"://\"/>\r\n"
      " </Type>\r\n <Type Name=\"Video\">\r\n"
      "  <Service Name=\"Gone\" Query=\"/q=\" Result=\"://\"/>\r\n "
      "</Type>\r\n</SearchEngines>\r\n");
  const std::vector<TSearchType> read = TSearchEngines::Read(document.Root());
  // Video holds only a hostless service, so the whole type disappears.
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].Services.size(), 1u);
  const TSearchService& s = read[0].Services[0];
  // The trailing slash of Host is removed.
  EXPECT_EQ(s.Host, "http://h");
  EXPECT_EQ(s.Query, "/s?a=1&w=");
  EXPECT_EQ(s.Middle, "&&hu=1&pn=");
  EXPECT_EQ(s.Step, 25);
  EXPECT_EQ(s.CleanUp, "Rambler");
}

}  // namespace
