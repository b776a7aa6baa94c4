/*
 * Checks THtmlParser: which links Links returns for snippets of HTML, script and style sheets, and
 * what tree Parse builds. It also checks that Parse copes with deep nesting, input over kMaxInput,
 * cut-off pages and random bytes. Most checks use a fresh parser, but the mode test reparses with
 * the same one after changing Mode. Links reads whatever the last Parse built.
 */
#include <gtest/gtest.h>

#include <random>

#include "project/HtmlParser.h"

namespace {

using Links = std::vector<std::string>;

// Fails the test if Parse refuses the text; mailto links are left out unless keepMailto is set.
Links PageLinks(const std::string& html, bool keepMailto = false) {
  THtmlParser parser;
  EXPECT_TRUE(parser.Parse(html));
  return parser.Links(keepMailto);
}

TEST(HtmlParserTest, LinksOfSnippets) {
  struct Case {
    std::string name;
    std::string html;
    Links links;
  };
  // A quoted src still ends at a space, so "my pic.gif" gives "my". A missing closing quote takes
  // the value up to the next >, which loses c.gif. Script strings count only when they look like
  // file paths. A stylesheet link without any dot gets .css, and an applet's code gets .class
  // unless an archive is named. Entities stay undecoded, and duplicates are dropped with host case
  // folded and the first spelling kept. Backslashes are removed, and url() links come before
  // @import strings.
  const Case cases[] = {
      {"unquoted", "<a href=a.html>x</a>", {"a.html"}},
      {"apostrophes", "<A HREF='a.html'>x</A>", {"a.html"}},
      {"double quotes", "<a Href=\"a.html\">x</a>", {"a.html"}},
      {"space in src", "<img src=\"my pic.gif\">", {"my"}},
      {"missing closing quote",
       "<a href=\"b.html>link</a>\n<img src=\"c.gif\"> <a href=d.html>d</a>",
       {"b.html", "d.html"}},
      {"br with slash", "<br/><a href=x.html>x</a>", {"x.html"}},
      {"inside a comment", "<!-- <a href=hidden.html>x</a> -->", {"hidden.html"}},
      {"mailto left out",
       "<a href=\"mailto:me@example.com\">m</a><a href=y.html>y</a>",
       {"y.html"}},
      {"script strings",
       "<script>var i = \"pics/a.gif\"; var u = 'Mozilla/4.0'; x = \"no good\";</script>",
       {"pics/a.gif"}},
      {"script with tags in strings",
       "<script>document.write('<a href=\"in.htm\">');</script><a href=after.html>x</a>",
       {"in.htm", "after.html"}},
      {"style element url", "<style>body { background: url('bg.png') }</style>", {"bg.png"}},
      {"style attribute", "<div style=\"background:url(tile.jpg)\">x</div>", {"tile.jpg"}},
      {"import string",
       "<style>@import \"base.css\"; @import 'print.css' print; @import url(x.css);</style>",
       {"x.css", "base.css", "print.css"}},
      {"link css without dot",
       "<link rel=stylesheet type=\"TEXT/CSS\" href=\"styles\">",
       {"styles.css"}},
      {"link css with dot", "<link type=text/css href=\"v1.2/main\">", {"v1.2/main"}},
      {"link other", "<link rel=icon href=\"favicon\">", {"favicon"}},
      {"applet code", "<applet code=Clock>", {"Clock.class"}},
      {"applet archive", "<applet code=Clock archive=clock.jar>", {"clock.jar"}},
      {"refresh", "<meta http-equiv=\"Refresh\" content=\"5; URL=next.html\">", {"next.html"}},
      {"entity kept", "<a href=\"x.php?a=1&amp;b=2\">x</a>", {"x.php?a=1&amp;b=2"}},
      {"case of paths kept",
       "<a href=A.html>1</a><a href=a.html>2</a><a href=A.html>3</a>",
       {"A.html", "a.html"}},
      {"case of hosts folded",
       "<a href=http://Example.COM/x>1</a><a href=http://example.com/x>2</a>",
       {"http://Example.COM/x"}},
      {"srcset",
       "<img src=a.jpg srcset=\"a-1x.jpg 1x, a-2x.jpg 2x,a-3x.jpg\"><picture><source "
       "srcset=\"w(1).webp 100w,data,x.webp\"></picture>",
       {"a-1x.jpg", "a-2x.jpg", "a-3x.jpg", "a.jpg", "w(1).webp", "data,x.webp"}},
      {"events", "<body onload=\"go('start.htm')\" background=bg.gif>", {"bg.gif", "start.htm"}},
      {"javascript href", "<a href=\"javascript:open('pop.htm')\">x</a>", {"pop.htm"}},
      {"script string of a page", "<script>go('page.html'); go('page.htm')</script>", {"page.htm"}},
      {"option values",
       "<select><option value=\"page2.htm\">2<option value=\"two\"></select>",
       {"page2.htm"}},
      {"form action", "<form action=\"/cgi-bin/send\"></form>", {"/cgi-bin/send"}},
      {"backslashes", "<a href=\"a\\\\b\\'c.html\">x</a>", {"abc.html"}},
      {"less than followed by space", "a < b <a href=ok.html>x</a>", {"ok.html"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PageLinks(c.html), c.links) << c.name;
}

TEST(HtmlParserTest, MailtoKeptWhenAsked) {
  EXPECT_EQ(PageLinks("<a href=\"MAILTO:me@example.com\">m</a>", true),
            Links{"MAILTO:me@example.com"});
}

TEST(HtmlParserTest, TreeShape) {
  THtmlParser parser;
  ASSERT_TRUE(
      parser.Parse("lead <HTML><Body Class=\"x y\" onClick='f()'>Hi <b>there</b></body>"
                   "</html> tail"));
  ASSERT_EQ(parser.Elements.Count(), 2u);  // "lead" and <html>; the tail is dropped
  const auto& lead = dynamic_cast<const THtmlElemText&>(parser.Elements.Item(0));
  EXPECT_EQ(lead.Text, "lead");
  const auto& html = dynamic_cast<const THtmlElemTag&>(parser.Elements.Item(1));
  EXPECT_EQ(html.Name, "html");
  ASSERT_EQ(html.Children.Count(), 2u);  // <body>, </html>
  const auto& body = dynamic_cast<const THtmlElemTag&>(html.Children.Item(0));
  EXPECT_EQ(body.Name, "body");
  EXPECT_EQ(body.Parent, &html);
  // Attribute names match without regard to case, and onclick is stored under Events, not
  // Attributes.
  EXPECT_EQ(body.Attributes.Value("CLASS"), "x y");
  EXPECT_EQ(body.Events.Value("onclick"), "f()");
  EXPECT_EQ(body.Attributes.Value("onclick"), "");
  ASSERT_EQ(body.Children.Count(), 3u);  // "Hi", <b>, </body>
  // Closing tags are kept as children named with a leading slash.
  EXPECT_EQ(dynamic_cast<const THtmlElemTag&>(body.Children.Item(2)).Name, "/body");
  EXPECT_EQ(dynamic_cast<const THtmlElemTag&>(html.Children.Item(1)).Name, "/html");
}

TEST(HtmlParserTest, ScriptAndStyleSheetModes) {
  THtmlParser parser;
  // Script mode reads the text as bare script, so the tag inside a string yields nothing, unlike
  // document.write inside a page. Style-sheet mode lists url() before @import.
  parser.Mode = THtmlParser::TMode::Script;
  ASSERT_TRUE(parser.Parse("var a = 'one.gif';\nvar b = \"<a href=x.html>\";"));
  EXPECT_EQ(parser.Links(false), (Links{"one.gif"}));
  parser.Mode = THtmlParser::TMode::StyleSheet;
  ASSERT_TRUE(parser.Parse("@import 'a.css';\r\nbody{background:URL(\"b.png\")}"));
  EXPECT_EQ(parser.Links(false), (Links{"b.png", "a.css"}));
}

TEST(HtmlParserTest, NestingStopsAtTheDepthLimit) {
  std::string html;
  // The link under 5000 nested divs is still found.
  for (int i = 0; i < 5000; ++i) html += "<div>";
  html += "<a href=deep.html>x</a>";
  EXPECT_EQ(PageLinks(html), Links{"deep.html"});
}

TEST(HtmlParserTest, OversizedInputIsRefused) {
  THtmlParser parser;
  // One byte over kMaxInput: Parse returns false and builds no elements.
  std::string big(THtmlParser::kMaxInput + 1, 'x');
  EXPECT_FALSE(parser.Parse(big));
  EXPECT_EQ(parser.Elements.Count(), 0u);
}

TEST(HtmlParserTest, TruncatedAndRandomBytesNeverBreakIt) {
  const std::string page =
      "<html><head><script>var s='a.gif';</script><style>@import \"s.css\";</style></head>"
      "<body onload='x(\"y.html\")'><a href=\"q.html>t</a><img srcset=\"a 1x, b (2x\">"
      "<applet code=C><meta http-equiv=refresh content=\"0;url=r.html\"></body></html>";
  // Every prefix of the page, from empty to whole, must parse and give its links without failing.
  for (size_t cut = 0; cut <= page.size(); ++cut) {
    THtmlParser parser;
    ASSERT_TRUE(parser.Parse(page.substr(0, cut)));
    parser.Links(false);
  }
  // A fixed seed makes the rounds repeatable. Odd rounds use any byte and even rounds draw from
  // the markup alphabet. Lengths stay below 300, and each string is parsed in all three modes.
  std::mt19937 random(14);
  const std::string alphabet = "<>\"'=/ !-abcsrtyl()url,@import\r\n\t\\";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 300, '\0');
    for (char& c : bytes) {
      c = round % 2 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    for (auto mode :
         {THtmlParser::TMode::Page, THtmlParser::TMode::Script, THtmlParser::TMode::StyleSheet}) {
      THtmlParser parser;
      parser.Mode = mode;
      ASSERT_TRUE(parser.Parse(bytes));
      parser.Links(true);
    }
  }
}

}  // namespace
