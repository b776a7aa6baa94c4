#include <gtest/gtest.h>

#include "core/XuXml.h"
#include "ui/Favorites.h"
#include "ui/FtpAddress.h"
#include "ui/PageFetch.h"
#include "ui/VisitedList.h"

namespace {

TEST(FtpAddressTest, HostLoginPortAndDirectoryComeApart) {
  struct Case {
    const char* address;
    const char* host;
    int port;
    const char* login;  // null: none given
    const char* password;
    const char* dir;
  } cases[] = {
      {"ftp://ftp.example.org", "ftp.example.org", 21, nullptr, nullptr, "/"},
      {"FTP://host:2121/pub/x", "host", 2121, nullptr, nullptr, "/pub/x/"},
      {"host:/pub/", "host", 21, nullptr, nullptr, "/pub/"},
      {"host:abc/", "host", 21, nullptr, nullptr, "/"},
      {"host:99999/", "host", 21, nullptr, nullptr, "/"},
      {"ftp://joe:s3cret@host:2121/a/", "host", 2121, "joe", "s3cret", "/a/"},
      {"ftp://joe@host/", "host", 21, "joe", nullptr, "/"},
      // A password may hold "@": the host starts after the last one.
      {"ftp://joe:p@ss@host/", "host", 21, "joe", "p@ss", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const TFtpAddress a = TFtpAddress::Parse(c.address);
    EXPECT_EQ(a.Host, c.host);
    EXPECT_EQ(a.Port, c.port);
    EXPECT_EQ(a.HasLogin, c.login != nullptr);
    EXPECT_EQ(a.Login, c.login ? c.login : "");
    EXPECT_EQ(a.HasPassword, c.password != nullptr);
    EXPECT_EQ(a.Password, c.password ? c.password : "");
    EXPECT_EQ(a.Dir, c.dir);
  }
}

TEST(FtpAddressTest, LocationsLeaveThePasswordAndTheAnonymousLoginOut) {
  EXPECT_EQ(TFtpAddress::Location("anonymous", "h", 21, "/pub/"), "ftp://h/pub/");
  EXPECT_EQ(TFtpAddress::Location("joe", "h", 2121, "/"), "ftp://joe@h:2121/");
}

TEST(FtpAddressTest, UrlPathsStartInTheLoginDirectory) {
  EXPECT_EQ(TFtpAddress::ServerDir("/", "/"), "/");
  EXPECT_EQ(TFtpAddress::ServerDir("/pub/", "/"), "/pub/");
  EXPECT_EQ(TFtpAddress::ServerDir("/a%20b/", "/home/joe"), "/home/joe/a b/");
  EXPECT_EQ(TFtpAddress::ServerDir("/%2Fetc/", "/home/joe/"), "/etc/");
  EXPECT_EQ(TFtpAddress::UrlDir("/home/joe/x/", "/home/joe/"), "/x/");
  EXPECT_EQ(TFtpAddress::UrlDir("/etc/", "/home/joe/"), "/%2Fetc/");
  EXPECT_EQ(TFtpAddress::UrlDir("/pub/", "/"), "/pub/");
  EXPECT_EQ(TFtpAddress::ParentDir("/pub/x/"), "/pub/");
  EXPECT_EQ(TFtpAddress::ParentDir("/pub/"), "/");
  EXPECT_EQ(TFtpAddress::ParentDir("/"), "/");
}

TEST(FavoritesTest, AddFindRemoveKeepTheStoredForm) {
  TXuXmlElem section("FtpBrowser");
  TFavorites favorites(section);
  EXPECT_TRUE(favorites.List().empty());
  EXPECT_EQ(favorites.Add("ftp://a/", "A"), 1);
  EXPECT_EQ(favorites.Add("ftp://joe@b/", "B", "joe", "pw"), 2);
  EXPECT_EQ(favorites.Add("ftp://c/", "C"), 3);
  const TXuXmlElem* stored = section.Elems().Find("Favorites");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Props().ReadInt64("MaxId", 0), 3);
  const TXuXmlElem& first = stored->Elems().Item(0);
  EXPECT_EQ(first.Name, "Favorite");
  EXPECT_EQ(first.Props().Find("Username"), nullptr);
  EXPECT_EQ(first.Props().Find("Password"), nullptr);

  const std::optional<TFavorite> b = favorites.Find(2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Url, "ftp://joe@b/");
  EXPECT_EQ(b->Username, "joe");
  EXPECT_EQ(b->Password, "pw");

  favorites.Remove({2, 7});
  ASSERT_EQ(favorites.List().size(), 2u);
  EXPECT_EQ(favorites.List()[1].Name, "C");
  // Identifiers are never given twice.
  EXPECT_EQ(favorites.Add("ftp://d/", "D"), 4);
}

TEST(FavoritesTest, ProposedNamesComeFromTheHost) {
  EXPECT_EQ(TFavorites::ProposeName("ftp://ftp.gnu.org/gnu/", "ftp", "ftp."), "Gnu");
  EXPECT_EQ(TFavorites::ProposeName("FTP://FTP.Kernel.ORG", "ftp", "ftp."), "Kernel");
  EXPECT_EQ(TFavorites::ProposeName("http://www.example.com/x.html", "http", "www."), "Example");
  EXPECT_EQ(TFavorites::ProposeName("https://www.qt.io/", "http", "www."), "Qt");
  EXPECT_EQ(TFavorites::ProposeName("http://localhost/", "http", "www."), "Localhost");
  EXPECT_EQ(TFavorites::ProposeName("ftp://joe@ftp.example.net:2121/", "ftp", "ftp."), "Example");
}

TEST(VisitedListTest, BackForwardAndANewVisitCutTheRest) {
  TVisitedList visited;
  EXPECT_EQ(visited.Index(), -1);
  EXPECT_FALSE(visited.CanBack());
  for (const char* page : {"A", "B", "C"}) visited.Record(page);
  visited.MoveTo(visited.Index() - 1);
  visited.MoveTo(visited.Index() - 1);
  EXPECT_FALSE(visited.CanBack());
  EXPECT_TRUE(visited.CanForward());
  visited.MoveTo(visited.Index() + 1);
  EXPECT_EQ(visited.Entries()[visited.Index()], "B");
  visited.Record("B");  // going where the index points changes nothing
  EXPECT_EQ(visited.Entries().size(), 3u);
  visited.Record("D");
  EXPECT_EQ(visited.Entries(), (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_FALSE(visited.CanForward());
  EXPECT_TRUE(visited.CanBack());
}

TEST(PageFilesTest, FilesAreListedOnceWithANameAndAPath) {
  const std::string page =
      "<a href=\"a.zip\">a</a><a href=\"A.ZIP\">again</a><a href=\"sub/b.pdf\">b</a>"
      "<a href=\"/\">root</a><a href=\"http://other.example\">site</a>"
      "<a href=\"mailto:x@example.org\">mail</a><img src=\"https://cdn.example/p/c.png\">";
  const std::vector<TPageFile> files = PageFiles(page, "http://host/dir/index.html");
  std::vector<std::string> urls;
  for (const TPageFile& file : files) urls.push_back(file.Url);
  EXPECT_EQ(urls, (std::vector<std::string>{"http://host/dir/a.zip", "http://host/dir/sub/b.pdf",
                                            "https://cdn.example/p/c.png"}));
  EXPECT_EQ(files[1].FileName, "b.pdf");
  EXPECT_TRUE(HasPathAfterHost("https://h/x"));
  EXPECT_FALSE(HasPathAfterHost("https://h"));
}

}  // namespace
