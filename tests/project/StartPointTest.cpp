/*
 * Checks how start points derive their base URL, complete addresses by kind, count link levels
 * inside and outside the start site, apply level limits and masks, and survive a trip through XML,
 * including damaged entries. Every list is built by NumberedPoints, so new ids are predictable:
 * "100", "101", "102" in order of creation. The XML tests write a whole list with ToXml and read
 * it back with LoadFromXml. They also feed single StartPoint elements to AddFromXml and to a
 * point's own LoadFromXml.
 */
#include <gtest/gtest.h>

#include "core/XuXml.h"
#include "project/ClassStartPoints.h"

namespace {

// Prepended to a bare StartPoint element so that LoadFromString gets a complete document.
const std::string kHeader = "<?xml version=\"1.0\"?>\r\n";

// The counter sits behind a shared_ptr so the lambda, which is not mutable, can still increment
// it, and every copy of the lambda shares it. Each call returns the current value and then steps
// it: "100", then "101".
TStartPoints NumberedPoints() {
  auto next = std::make_shared<int>(100);
  return TStartPoints([next] { return std::to_string((*next)++); });
}

// The cases show the rule. The address is cut after the last slash of its path, and a query or ';'
// cuts back to the host root. A last segment without a dot counts as a directory and gains a slash
// ("dir" gives "dir/"). A relative file name alone gives "".
TEST(StartPointTest, BaseUrl) {
  struct Case {
    std::string address;
    std::string base;
  };
  const Case cases[] = {
      {"http://www.example.com", "http://www.example.com/"},
      {"ftp://ftp.example.com", "ftp://ftp.example.com/"},
      {"https://www.example.com", "https://www.example.com/"},
      {"http://example.com/dir/page.html", "http://example.com/dir/"},
      {"http://example.com/dir", "http://example.com/dir/"},
      {"http://example.com/dir/", "http://example.com/dir/"},
      {"http://example.com/cgi?x=1", "http://example.com/"},
      {"http://example.com/a;b", "http://example.com/"},
      {"page.html", ""},
      {"dir", "dir/"},
  };
  // One point serves every case; only Address changes between them.
  TWStartPoint point("1");
  for (const Case& c : cases) {
    point.Address = c.address;
    EXPECT_EQ(point.BaseUrl(), c.base) << c.address;
  }
}

TEST(StartPointTest, AddressWithoutSchemeIsReadInTheKindsOwn) {
  struct Case {
    char kind;  // W, F or N
    std::string address;
    std::string completed;
  };
  const Case cases[] = {
      {'W', "127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {'W', "localhost:8080", "http://localhost:8080"},
      {'W', " www.example.com/docs ", "http://www.example.com/docs"},
      {'W', "https://example.com/", "https://example.com/"},
      {'W', "HTTP://example.com/", "HTTP://example.com/"},
      {'W', "file:///etc/hostname", "file:///etc/hostname"},
      {'W', "mailto:a@b.example", "mailto:a@b.example"},
      {'W', "", ""},
      {'F', "ftp.example.com/pub/", "ftp://ftp.example.com/pub/"},
      {'F', "127.0.0.1:2121/", "ftp://127.0.0.1:2121/"},
      {'F', "ftp://h/", "ftp://h/"},
      {'N', "alt.test", "alt.test"},
  };
  for (const Case& c : cases) {
    TStartPoints points = NumberedPoints();
    // Each Add returns its own derived type, so each branch is cast to the common base to give the
    // conditional one type.
    TStartPoint& point = c.kind == 'W'   ? static_cast<TStartPoint&>(points.AddWeb())
                         : c.kind == 'F' ? static_cast<TStartPoint&>(points.AddFtp())
                                         : static_cast<TStartPoint&>(points.AddNntp());
    point.Address = c.address;
    // CompleteAddress rewrites Address in place; the check reads the same field back.
    point.CompleteAddress();
    EXPECT_EQ(point.Address, c.completed) << c.kind << " '" << c.address << "'";
  }
}

TEST(StartPointTest, NextLevelsTellsInsideFromOutside) {
  struct Case {
    std::string start;
    std::string link;
    TLinkLevels next;
  };
  const TLinkLevels page{2, 1};
  const Case cases[] = {
      {"http://www.example.com", "http://example.com/a.html", {3, 1}},
      {"http://example.com/", "http://www.example.com/a.html", {3, 1}},
      {"http://www.example.com", "HTTP://WWW.EXAMPLE.COM/X/y.html", {3, 1}},
      {"http://www.example.com", "http://other.com/a.html", {2, 2}},
      {"http://example.com/dir/index.html", "http://example.com/other/a.html", {2, 2}},
      {"http://example.com/dir/index.html", "http://example.com/dir/sub/a.html", {3, 1}},
      {"http://example.com/", "https://example.com/a.html", {3, 1}},
      {"https://example.com/", "http://example.com/a.html", {3, 1}},
      {"index.html", "index.html", {2, 2}},
  };
  TWStartPoint point("1");
  for (const Case& c : cases) {
    point.Address = c.start;
    TLinkLevels next = point.NextLevels(page, c.link);
    EXPECT_EQ(next.In, c.next.In) << c.start << " " << c.link;
    EXPECT_EQ(next.Out, c.next.Out) << c.start << " " << c.link;
  }
}

// -1 means no limit. LevelIn 2 refuses a page at In 3 but lets images (gif, JPEG in any case)
// through one level further. LevelOut 0 refuses Out 1. Level 1 bounds both counts together, so {1,
// 1} is refused, and a name without an extension is treated as a page.
TEST(StartPointTest, LevelsAccepted) {
  struct Case {
    int32_t levelIn, levelOut, level;
    TLinkLevels link;
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {2, -1, -1, {3, 0}, "dir/logo.gif", true},     {2, -1, -1, {3, 0}, "dir/LOGO.JPEG", true},
      {2, -1, -1, {3, 0}, "page.html", false},       {2, -1, -1, {2, 0}, "page.html", true},
      {-1, 0, -1, {0, 1}, "page.html", false},       {-1, 0, -1, {5, 0}, "page.html", true},
      {-1, -1, 1, {1, 0}, "page.html", true},        {-1, -1, 1, {0, 1}, "page.html", true},
      {-1, -1, 1, {2, 0}, "page.html", false},       {-1, -1, 1, {0, 2}, "page.html", false},
      {-1, -1, 1, {1, 1}, "page.html", false},       {-1, -1, 1, {1, 1}, "no-extension", false},
      {-1, -1, -1, {1000, 1000}, "page.html", true},
  };
  TWStartPoint point("1");
  for (const Case& c : cases) {
    point.LevelIn = c.levelIn;
    point.LevelOut = c.levelOut;
    point.Level = c.level;
    EXPECT_EQ(point.LevelsAccepted(c.link, c.name), c.accepted)
        << c.levelIn << "/" << c.levelOut << "/" << c.level << " at " << c.link.In << ","
        << c.link.Out << " " << c.name;
  }
}

// An empty or blank mask accepts everything. A plain mask is a '*' wildcard that must match the
// whole URL and is case-sensitive, yet its http also matches https. An expert mask is a regular
// expression searched anywhere unless anchored, again case-sensitive. A mask that does not compile
// accepts nothing, and the nested-repeat case must return false rather than run on.
TEST(StartPointTest, Masks) {
  struct Case {
    std::string mask;
    bool expert;
    std::string url;
    bool accepted;
  };
  const Case cases[] = {
      {"", false, "http://a.com/x", true},
      {"   ", true, "http://a.com/x", true},
      {"*.html", false, "http://a.com/x.html", true},
      {"*.html", false, "http://a.com/x.html?y", false},
      {"http://*", false, "HTTP://a.com/", false},
      {"http://a.com/*", false, "http://a.com/b/c", true},
      {"http://a.com/*", false, "http://b.com/http://a.com/", false},
      {"http://a.com/*", false, "https://a.com/b", true},
      {"http://a.com/", false, "http://a.com/", true},
      {"http://a.com/", false, "http://a.com/x", false},
      {"http://*/pics/*.jpg", false, "http://a.com/pics/x.jpg", true},
      {"http://*/pics/*.jpg", false, "http://a.com/docs/x.jpg", false},
      {R"(a\.com/.*\.zip$)", true, "http://a.com/f.zip", true},
      {R"(a\.com/.*\.zip$)", true, "http://a.com/f.zip.html", false},
      {R"(A\.COM)", true, "http://a.com/", false},
      {"^http://a", true, "https://a.com/", true},
      {"(", true, "http://a.com/(", false},
      {"(a+)+$", true, std::string(40, 'a') + "!", false},
  };
  TWStartPoint point("1");
  for (const Case& c : cases) {
    // The text and the expert flag are set together, so each case fully replaces the previous
    // mask.
    point.SetMask(c.mask, c.expert);
    EXPECT_EQ(point.Accepts(c.url), c.accepted) << c.mask << " on " << c.url;
  }
}

// Only expert masks are compiled, so only they report an error. Each SetMask replaces the previous
// error, which is why the plain "(" and the valid "a(b)" both read back as empty after the failing
// one.
TEST(StartPointTest, MaskErrorNamesWhatDoesNotCompile) {
  TWStartPoint point("1");
  point.SetMask("(", true);
  EXPECT_NE(point.MaskError().find("missing closing parenthesis"), std::string::npos)
      << point.MaskError();
  point.SetMask("(", false);
  EXPECT_EQ(point.MaskError(), "");
  point.SetMask("a(b)", true);
  EXPECT_EQ(point.MaskError(), "");
}

// Builds one point of each kind with distinct fields, writes the list to XML text and reads it
// into a fresh list. The address holds '<' and '&' so that XML escaping is part of the round trip.
TEST(StartPointTest, StoredFormRoundTrip) {
  TStartPoints points = NumberedPoints();
  TWStartPoint& web = points.AddWeb();
  web.Address = "http://a.com/<x>&";
  web.LevelIn = 2;
  web.LevelOut = 0;
  web.SetMask("a\\.com", true);
  TFStartPoint& ftp = points.AddFtp();
  ftp.Address = "ftp://b.com/pub/";
  ftp.Status = kStartPointProcessed;
  ftp.Level = 3;
  TNStartPoint& news = points.AddNntp();
  news.Address = "news://alt.test/";
  news.Server = "7";
  news.LastHeader = 42;
  EXPECT_EQ(web.Id, "100");
  EXPECT_EQ(news.Id, "102");
  // Web and news points are still new; the FTP point was marked processed, so two are counted.
  EXPECT_EQ(points.NewCount(), 2);

  TXuXml doc;
  doc.Root().Name = "Project";
  points.ToXml(doc.Root().Elems());
  TXuXml back;
  // Saving to text and parsing it again makes the escaping and attribute handling take part, not
  // only the element tree.
  back.LoadFromString(doc.SaveToString());
  TStartPoints read = NumberedPoints();
  ASSERT_TRUE(read.LoadFromXml(back.Root().Elems().Find("StartPoints")));
  ASSERT_EQ(read.Count(), 3);
  auto& web2 = dynamic_cast<TWStartPoint&>(read.Items(0));
  EXPECT_EQ(web2.Address, web.Address);
  EXPECT_EQ(web2.Id, "100");
  EXPECT_EQ(web2.Status, kStartPointNew);
  EXPECT_EQ(web2.LevelIn, 2);
  EXPECT_EQ(web2.LevelOut, 0);
  // Level was never set, so -1 is the default that was stored and restored.
  EXPECT_EQ(web2.Level, -1);
  EXPECT_EQ(web2.Mask(), "a\\.com");
  EXPECT_TRUE(web2.Expert());
  auto& ftp2 = dynamic_cast<TFStartPoint&>(read.Items(1));
  EXPECT_EQ(ftp2.Status, kStartPointProcessed);
  EXPECT_EQ(ftp2.Level, 3);
  auto& news2 = dynamic_cast<TNStartPoint&>(read.Items(2));
  EXPECT_EQ(news2.Server, "7");
  EXPECT_EQ(news2.LastHeader, 42);
  // FindById matches the stored id exactly; an empty or unknown id gives nullptr.
  EXPECT_EQ(read.FindById("101"), &ftp2);
  EXPECT_EQ(read.FindById(""), nullptr);
  EXPECT_EQ(read.FindById("999"), nullptr);
}

// kept tells whether AddFromXml returns a point, and readWhole is the result of LoadFromXml on the
// same element. Unreadable numbers fall back to -1 (the Status "x" and the LevelIn that
// overflows), yet that entry still reads whole. A missing Mask or an Expert attribute that is
// absent or not a boolean ("maybe") makes the read partial. An unknown or missing Type drops the
// entry.
TEST(StartPointTest, ReadingDamagedEntries) {
  struct Case {
    std::string xml;  // one StartPoint element
    bool kept;
    bool readWhole;
    int32_t status;
    int32_t levelIn;
    bool expert;
  };
  const std::string base = "<Address>http://a.com/</Address><Status>1</Status><Id>9</Id>";
  const Case cases[] = {
      {"<StartPoint Type=\"Http\">" + base + "<Mask Expert=\"true\">x</Mask></StartPoint>", true,
       true, 1, -1, true},
      {"<StartPoint Type=\"Http\">" + base +
           "<LevelIn>3</LevelIn><Mask Expert=\"0\"></Mask></StartPoint>",
       true, true, 1, 3, false},
      {"<StartPoint Type=\"Http\"><Address>a</Address><Status>x</Status><Id>9</Id>"
       "<LevelIn>99999999999</LevelIn><Mask Expert=\"-1\">x</Mask></StartPoint>",
       true, true, -1, -1, true},
      {"<StartPoint Type=\"Http\">" + base + "</StartPoint>", true, false, 1, -1, false},
      {"<StartPoint Type=\"Http\">" + base + "<Mask>x</Mask></StartPoint>", true, false, 1, -1,
       false},
      {"<StartPoint Type=\"Http\">" + base + "<Mask Expert=\"maybe\">x</Mask></StartPoint>", true,
       false, 1, -1, false},
      {"<StartPoint Type=\"Http\"><Address>a</Address></StartPoint>", true, false, 1, -1, false},
      {"<StartPoint Type=\"Gopher\">" + base + "</StartPoint>", false, false, 0, 0, false},
      {"<StartPoint>" + base + "</StartPoint>", false, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    TXuXml doc;
    doc.LoadFromString(kHeader + c.xml);
    TStartPoints points = NumberedPoints();
    // The root of each parsed document is the StartPoint element itself.
    TStartPoint* point = points.AddFromXml(doc.Root());
    ASSERT_EQ(point != nullptr, c.kept) << c.xml;
    if (!point) continue;
    EXPECT_EQ(points.Count(), 1);
    auto* web = dynamic_cast<TWStartPoint*>(point);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->Status, c.status) << c.xml;
    EXPECT_EQ(web->LevelIn, c.levelIn) << c.xml;
    EXPECT_EQ(web->Expert(), c.expert) << c.xml;
    // A separate point, so the return value of LoadFromXml is checked apart from what AddFromXml
    // kept.
    TWStartPoint again("x");
    EXPECT_EQ(again.LoadFromXml(doc.Root()), c.readWhole) << c.xml;
  }
}

// A null element is refused without touching the points already in the list, and deleting past the
// end throws std::out_of_range.
TEST(StartPointTest, ListWithoutElementIsRefused) {
  TStartPoints points = NumberedPoints();
  points.AddWeb();
  EXPECT_FALSE(points.LoadFromXml(nullptr));
  EXPECT_EQ(points.Count(), 1);
  points.Delete(0);
  EXPECT_EQ(points.Count(), 0);
  EXPECT_THROW(points.Delete(0), std::out_of_range);
}

}  // namespace
