/*
 * Checks the collectors of links, email addresses, news links and files. It covers how each folds
 * duplicates, which downloaded files it analyses and what it finds there, how it exports its list
 * by file extension, and how it round-trips through XML. TSHLinks reports each link through OnLink
 * and takes the download's URL, referer, size and protocol from Download. Find can run before
 * AnalyseFile and hand its result over through Download.Found. The last tests write all four
 * collectors under one element, reload them, and check that damaged entries are refused.
 */
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/XuXml.h"
#include "project/ClassHEmail.h"
#include "project/ClassHFiles.h"
#include "project/ClassHLinks.h"
#include "project/ClassHNewsLinks.h"
#include "support/TempDir.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(HandlersTest, LinkKeys) {
  struct Case {
    std::string url;
    bool added;
  };
  // Scheme and host case, surrounding spaces and one trailing slash are folded into the key, but
  // path case is not, and X// stays apart from X. "  " trims to the same key as "". That leaves
  // five keys: /x, /X, /X//, the bare host with slash, and the empty string.
  const Case cases[] = {
      {"http://a.com/x", true},
      {"HTTP://A.COM/x", false},
      {"http://a.com/x/", false},
      {" http://a.com/x ", false},
      {"http://a.com/X", true},
      {"http://a.com/X//", true},
      {"http://a.com/", true},
      {"http://a.com", false},
      {"", true},
      {"  ", false},
  };
  TSHLinks links;
  for (const Case& c : cases) EXPECT_EQ(links.Add(c.url), c.added) << "'" << c.url << "'";
  // Contains matches the stored text only: the upper-case spelling is not found, although Add
  // refused it as a duplicate.
  EXPECT_TRUE(links.Contains("http://a.com/x"));
  EXPECT_FALSE(links.Contains("HTTP://A.COM/x"));
  EXPECT_EQ(links.Count(), 5);
}

TEST(HandlersTest, LinkAnalysisByKindOfFile) {
  TempDir dir;
  const std::string page = "<html><a href=a.html>a</a><img src=\"i.gif\"></html>";
  struct Case {
    std::string name;
    std::string content;
    int64_t size;
    bool http;
    Pairs links;
  };
  // The same page marker is found in a file without extension after 1500 spaces but not after
  // 40000. A known size of 40000 is enough to skip the small file.
  const std::string small = std::string(1500, ' ') + "\n<HTML>\n<a href=s.html>s</a>";
  const std::string big = std::string(40000, ' ') + "\n<HTML>\n<a href=s.html>s</a>";
  const char swf[] = "\x01\x02other.swf\0junk\x05http://h/x.zip\0no-ext\0";
  // Each link is reported with the page URL, except those from the .swf, which carry the referer.
  // Without HTTP nothing is reported, and a .png is not read as a page even with HTML in it.
  const Case cases[] = {
      {"index.html", page, 0, true, {{"a.html", "http://h/p"}, {"i.gif", "http://h/p"}}},
      {"index.html", page, 0, false, {}},
      {"style.CSS",
       "@import 'x.css'; b{background:url(y.png)}",
       0,
       true,
       {{"y.png", "http://h/p"}, {"x.css", "http://h/p"}}},
      {"code.js", "var a = 'pic.jpg';", 0, true, {{"pic.jpg", "http://h/p"}}},
      {"movie.swf",
       std::string(swf, sizeof swf - 1),
       0,
       true,
       {{"other.swf", "http://h/ref"}, {"http://h/x.zip", "http://h/ref"}}},
      {"picture.png", page, 0, true, {}},
      {"small", small, 0, true, {{"s.html", "http://h/p"}}},
      {"small-known-big", small, 40000, true, {}},
      {"big", big, 0, true, {}},
      {"missing/", page, 0, true, {}},
  };
  for (const Case& c : cases) {
    // A name ending in a slash stands for a file that was never written.
    if (!c.name.ends_with('/')) WriteFileText(dir.file(c.name), c.content);
    TSHLinks links;
    Pairs found;
    links.OnLink = [&found](const std::string& link, const std::string& from) {
      found.emplace_back(link, from);
    };
    links.Download.Url = "http://h/p";
    links.Download.Referer = "http://h/ref";
    links.Download.Size = c.size;
    links.Download.Http = c.http;
    links.AnalyseFile(dir.file(c.name));
    EXPECT_EQ(found, c.links) << c.name;
    EXPECT_TRUE(links.Content.empty());
    // The same links when the transfer thread found them (or gave up, and the file is read).
    found.clear();
    // Find is given the count of bytes written: the known size when one is set, otherwise the
    // content's length.
    const int64_t written = c.size > 0 ? c.size : static_cast<int64_t>(c.content.size());
    links.Download.Found = TSHLinks::Find(dir.file(c.name), written);
    links.AnalyseFile(dir.file(c.name));
    EXPECT_EQ(found, c.links) << c.name << " found by the transfer";
  }
  // Bytes past what the transfer wrote (an older, longer file): not taken for the page.
  EXPECT_EQ(TSHLinks::Find(dir.file("index.html"), static_cast<int64_t>(page.size()) - 1), nullptr);
  // Links found for another file (the download was renamed since) are not used.
  TSHLinks links;
  Pairs found;
  links.OnLink = [&found](const std::string& link, const std::string& from) {
    found.emplace_back(link, from);
  };
  links.Download.Url = "http://h/p";
  links.Download.Http = true;
  // Found holds code.js's links, but AnalyseFile reads index.html, and the expectation is
  // index.html's own two links.
  links.Download.Found = TSHLinks::Find(dir.file("code.js"), 18);
  ASSERT_NE(links.Download.Found, nullptr);
  links.AnalyseFile(dir.file("index.html"));
  EXPECT_EQ(found, (Pairs{{"a.html", "http://h/p"}, {"i.gif", "http://h/p"}}));
}

TEST(HandlersTest, EmailAddresses) {
  TSHEmail email;
  email.Download.Url = "http://h/contact.html";
  // The second spelling differs only in case and is dropped, and root@localhost is not taken. The
  // sentence's final period is not part of the address, and the mailto address is kept. Each
  // address carries Download.Url as its page.
  email.AnalyseText(
      "Write to John.Doe@mail.example.co.uk. Or JOHN.DOE@MAIL.example.co.uk, or root@localhost "
      "or <a href=\"mailto:sales-1@shop.example\">x</a>");
  ASSERT_EQ(email.Count(), 2);
  EXPECT_EQ(email.Items(0).Value, "John.Doe@mail.example.co.uk");
  EXPECT_EQ(email.Items(0).Page, "http://h/contact.html");
  EXPECT_EQ(email.Items(1).Value, "sales-1@shop.example");
  // An article analysed before: a scan's addresses still belong to the scan's group.
  email.Download.Url = "news://group/7";
  // AddFound keeps the page it is given rather than Download.Url and refuses text with no address,
  // so the count goes from 2 to 3.
  email.AddFound("poster@news.example", "news://group/1");
  email.AddFound("no address", "news://group/2");
  ASSERT_EQ(email.Count(), 3);
  EXPECT_EQ(email.Items(2).Page, "news://group/1");
}

TEST(HandlersTest, EmailAnalysisOnlyOfPages) {
  TempDir dir;
  struct Case {
    std::string name;
    bool news;
    int found;
  };
  // Only page extensions, in any case, are scanned; a file without an extension is scanned only in
  // a news project.
  const Case cases[] = {{"a.html", false, 1},
                        {"a.PHP", false, 1},
                        {"a.zip", false, 0},
                        {"noext", false, 0},
                        {"noext", true, 1}};
  for (const Case& c : cases) {
    WriteFileText(dir.file(c.name), "mail me: a@b.example");
    TSHEmail email;
    email.Download.NewsProject = c.news;
    email.AnalyseFile(dir.file(c.name));
    EXPECT_EQ(email.Count(), c.found) << c.name;
  }
}

TEST(HandlersTest, NewsLinksScan) {
  TSHNewsLinks news;
  news.AnalyseText(
      "See HTTP://Example.com/Page. and (ftp://x.org/file.zip) or <http://a> "
      "[https://s.example/a/] and http://example.com/page/ again");
  ASSERT_EQ(news.Count(), 3);
  EXPECT_EQ(news.Links().Items(0).Value, "http://example.com/page");
  EXPECT_EQ(news.Links().Items(1).Value, "ftp://x.org/file.zip");
  EXPECT_EQ(news.Links().Items(2).Value, "https://s.example/a/");
}

TEST(HandlersTest, LinkExports) {
  TempDir dir;
  TSHLinks links;
  links.Add("http://a.com/?a=1&b=<2>");
  links.Add("http://b.com/x,\"y\"");
  TSHLinks none;
  struct Case {
    const TSHLinks* list;
    std::string name;
    std::string expected;
  };
  // XML writes &, <, > and quotes as numeric entities. CSV quotes only the value holding a comma
  // and doubles its quotes. .txt and .htm both write plain lines. An empty list still gets the XML
  // wrapper, and an empty .txt.
  const Case cases[] = {
      {&links, "l.xml",
       "<?xml version=\"1.0\"?>\r\n<Links>\r\n <Link "
       "Value=\"http://a.com/?a=1&#38;b=&#60;2&#62;\"/>"
       "\r\n <Link Value=\"http://b.com/x,&#34;y&#34;\"/>\r\n</Links>\r\n"},
      {&links, "l.csv", "http://a.com/?a=1&b=<2>\r\n\"http://b.com/x,\"\"y\"\"\"\r\n"},
      {&links, "l.txt", "http://a.com/?a=1&b=<2>\r\nhttp://b.com/x,\"y\"\r\n"},
      {&links, "l.htm", "http://a.com/?a=1&b=<2>\r\nhttp://b.com/x,\"y\"\r\n"},
      {&none, "n.xml", "<?xml version=\"1.0\"?>\r\n<Links>\r\n</Links>\r\n"},
      {&none, "n.txt", ""},
  };
  for (const Case& c : cases) {
    c.list->Export(dir.file(c.name));
    EXPECT_EQ(ReadFileText(dir.file(c.name)), c.expected) << c.name;
  }
  // Only .html builds a page, with a title and a table of links; an empty list gets "No item
  // found" and no table.
  links.Export(dir.file("l.html"));
  std::string html = ReadFileText(dir.file("l.html"));
  EXPECT_NE(html.find("<DIV class=\"title\">Captured Links</DIV>"), std::string::npos) << html;
  EXPECT_NE(
      html.find("<TABLE WIDTH=70%>\r\n<TR><TD><A HREF=\"http://a.com/?a=1&#38;b=&#60;2&#62;\" "
                "TARGET=_blank>http://a.com/?a=1&#38;b=&#60;2&#62;</A></TD></TR>\r\n"),
      std::string::npos)
      << html;
  none.Export(dir.file("n.html"));
  html = ReadFileText(dir.file("n.html"));
  EXPECT_NE(html.find("No item found"), std::string::npos) << html;
  EXPECT_EQ(html.find("<TABLE"), std::string::npos) << html;
}

TEST(HandlersTest, EmailExports) {
  TempDir dir;
  TSHEmail email;
  email.AddFound("Ann@x.example", "http://h/a?b=1&c=2");
  email.AddFound("bob@y.example", "http://h/b,c");
  struct Case {
    std::string name;
    std::string filter;
    std::string expected;
  };
  const Case cases[] = {
      {"e.csv", "", "Ann@x.example,http://h/a?b=1&c=2\r\nbob@y.example,\"http://h/b,c\"\r\n"},
      {"e.txt", "", "Ann@x.example\thttp://h/a?b=1&c=2\r\nbob@y.example\thttp://h/b,c\r\n"},
      {"e.xml", "",
       "<?xml version=\"1.0\"?>\r\n<Emails>\r\n <Email Value=\"Ann@x.example\" "
       "Page=\"http://h/a?b=1&#38;c=2\"/>\r\n <Email Value=\"bob@y.example\" "
       "Page=\"http://h/b,c\"/>\r\n</Emails>\r\n"},
      {"s.txt", "An", "Ann@x.example\thttp://h/a?b=1&c=2\r\n"},
      {"s.csv", "an", ""},
      {"s.html", "bob",
       "<HTML>\r\n<BODY>\r\n<TABLE>\r\n<TR><TD><A HREF=\"mailto:bob@y.example\">bob@y.example"
       "</A></TD><TD><A HREF=\"http://h/b,c\" TARGET=_blank>http://h/b,c</A></TD></TR>\r\n"
       "</TABLE>\r\n</BODY>\r\n</HTML>\r\n"},
  };
  for (const Case& c : cases) {
    // Names starting with s go through ExportSelection with the case's filter, the others through
    // Export.
    if (c.name.starts_with('s')) {
      email.ExportSelection(dir.file(c.name), c.filter);
    } else {
      email.Export(dir.file(c.name));
    }
    EXPECT_EQ(ReadFileText(dir.file(c.name)), c.expected) << c.name;
  }
  // An empty filter on .html still gives the titled page.
  email.ExportSelection(dir.file("all.html"), "");
  EXPECT_NE(ReadFileText(dir.file("all.html")).find("Captured Emails"), std::string::npos);
}

TEST(HandlersTest, NewsLinkSelection) {
  TempDir dir;
  TSHNewsLinks news;
  news.Add("http://a.example/One");
  news.Add("http://b.example/two");
  news.ExportSelection(dir.file("s.txt"), "One");
  EXPECT_EQ(ReadFileText(dir.file("s.txt")), "http://a.example/One\r\n");
  // For news links, an empty filter writes an empty file.
  news.ExportSelection(dir.file("e.txt"), "");
  EXPECT_EQ(ReadFileText(dir.file("e.txt")), "");
}

TEST(HandlersTest, StoredListsRoundTrip) {
  TSHLinks links;
  links.Add("http://a.com/x");
  TSHEmail email;
  email.AddFound("a@b.example", "http://a.com/");
  TSHNewsLinks news;
  news.Add("ftp://n.example/f");
  TSHFiles files;
  files.AddFile("ftp://f.example/a.zip", 1LL << 40, EncodeDate(2020, 2, 29) + 0.5);
  files.AddFile("ftp://f.example/old", 1, EncodeDate(1970, 1, 1));
  files.AddFile("ftp://f.example/far", 2, EncodeDate(2200, 6, 1));

  TXuXml doc;
  TXuXmlElem& handlers = doc.Root().Elems().Add("Handlers");
  // All four collectors write into one Handlers element. It is saved and reloaded as text before
  // each collector reads its own child back.
  for (const TSHandler* handler :
       std::initializer_list<const TSHandler*>{&links, &email, &news, &files}) {
    handler->ToXml(handlers.Elems());
  }
  TXuXml back;
  back.LoadFromString(doc.SaveToString());
  const TXuXmlElems& read = back.Root().Elems().Item(0).Elems();
  ASSERT_EQ(read.Count(), 4);
  EXPECT_EQ(read.Item(2).Name, "NewsLinks");
  TSHLinks links2;
  TSHEmail email2;
  TSHNewsLinks news2;
  TSHFiles files2;
  ASSERT_TRUE(links2.LoadFromXml(read.Item(0)));
  ASSERT_TRUE(email2.LoadFromXml(read.Item(1)));
  ASSERT_TRUE(news2.LoadFromXml(read.Item(2)));
  ASSERT_TRUE(files2.LoadFromXml(read.Item(3)));
  // The reloaded link list still folds case and the trailing slash, so this spelling is refused.
  EXPECT_FALSE(links2.Add("HTTP://A.COM/x/"));
  EXPECT_EQ(email2.Items(0).Page, "http://a.com/");
  EXPECT_EQ(news2.Links().Items(0).Value, "ftp://n.example/f");
  ASSERT_EQ(files2.Count(), 3);
  // A size of 2^40, beyond 32 bits, survives, and so does the half day added to the first date.
  EXPECT_EQ(files2.Items(0).Size, 1LL << 40);
  EXPECT_DOUBLE_EQ(files2.Items(0).Date, EncodeDate(2020, 2, 29) + 0.5);
  // Dates out of range are clamped: 1970 comes back as 1980-01-01, and 2200 as 2107-12-31 at 86398
  // seconds, which is 23:59:58.
  EXPECT_DOUBLE_EQ(files2.Items(1).Date, EncodeDate(1980, 1, 1));
  EXPECT_NEAR(files2.Items(2).Date, EncodeDate(2107, 12, 31) + 86398 / 86400.0, 1e-9);
}

TEST(HandlersTest, DamagedStoredEntriesAreRefused) {
  struct Case {
    std::string xml;
    bool readable;
  };
  const std::string header = "<?xml version=\"1.0\"?>\r\n";
  // Email entries need both Value and Page; file entries need a Date that parses and is not 0.
  const Case cases[] = {
      {"<Emails><Email Value=\"a@b\" Page=\"p\"/></Emails>", true},
      {"<Emails><Email Value=\"a@b\"/></Emails>", false},
      {"<Emails><Email Page=\"p\"/></Emails>", false},
      {"<Files><File Url=\"u\" Date=\"1380130979\" Size=\"1\"/></Files>", true},
      {"<Files><File Url=\"u\" Size=\"1\"/></Files>", false},
      {"<Files><File Url=\"u\" Date=\"x\" Size=\"1\"/></Files>", false},
      {"<Files><File Url=\"u\" Date=\"0\" Size=\"1\"/></Files>", false},
  };
  for (const Case& c : cases) {
    TXuXml doc;
    doc.LoadFromString(header + c.xml);
    bool read = doc.Root().Name == "Emails" ? TSHEmail().LoadFromXml(doc.Root())
                                            : TSHFiles().LoadFromXml(doc.Root());
    EXPECT_EQ(read, c.readable) << c.xml;
  }
}

}  // namespace
