/*
 * Tests that links found in HTML pages and style sheets are rewritten in place, and that relative
 * paths between saved files are built correctly. In the first test, each case's input is parsed in
 * its mode, and every link the parser reports except "refused.html" is mapped to "L/" plus the
 * link. The rewritten text is then compared with the expected one. The cases show which spots
 * change (attributes, srcset entries, CSS url() and @import, a refresh's URL=) and which stay as
 * written: scripts, event handlers, comments, text, unclosed tags. The second test checks
 * RelativeLink against pairs of page and target paths.
 */
#include <gtest/gtest.h>

#include "project/HtmlParser.h"
#include "project/PageRewriter.h"
#include "project/RelativeLink.h"

namespace {

// Every link the parser finds in `input` is taken (as "L/" and its text) but "refused.html":
// what the crawl would hand the rewriter.
std::string Rewritten(const std::string& input, THtmlParser::TMode mode) {
  THtmlParser parser;
  parser.Mode = mode;
  // EXPECT rather than ASSERT: a failed parse is reported, but the rewrite and its comparison
  // still run.
  EXPECT_TRUE(parser.Parse(input));
  TPageRewriter rewriter;
  for (const std::string& link : parser.Links(false)) {
    // Only links the parser reported get an entry, so "refused.html" keeps its remote form in the
    // rewritten output.
    if (link != "refused.html") rewriter.Replacements.emplace(link, "L/" + link);
  }
  // The mode picks the rewriter method, so each case is parsed and rewritten the same way.
  return mode == THtmlParser::TMode::Page ? rewriter.Page(input) : rewriter.StyleSheet(input);
}

TEST(PageRewriterTest, PagesAndStyleSheets) {
  struct Case {
    std::string name;
    THtmlParser::TMode mode;
    std::string input;
    std::string expected;
  };
  using enum THtmlParser::TMode;
  // Every case's input ends up in both the parser and the rewriter, so an expected value checks
  // them working together.
  const Case cases[] = {
      {"double quotes", Page, "<a href=\"a.html\">x</a>", "<a href=\"L/a.html\">x</a>"},
      {"apostrophes", Page, "<A HREF='a.html'>x</A>", "<A HREF='L/a.html'>x</A>"},
      {"no quotes", Page, "<a href=a.html title=t>x</a>", "<a href=L/a.html title=t>x</a>"},
      {"unquoted then >", Page, "<img src=p.png><a href=b.html>",
       "<img src=L/p.png><a href=L/b.html>"},
      {"tag over lines", Page, "<a\nhref=\"a.html\"\n>", "<a\nhref=\"L/a.html\"\n>"},
      {"refresh URL=", Page, "<meta http-equiv=\"refresh\" content=\"0; URL=next.html\">",
       "<meta http-equiv=\"refresh\" content=\"0; URL=L/next.html\">"},
      {"fragment", Page, "<a href=\"a.html#sec\">", "<a href=\"L/a.html#sec\">"},
      {"srcset x", Page, "<img srcset=\"s1.jpg 1x, s2.jpg 2x\">",
       "<img srcset=\"L/s1.jpg 1x, L/s2.jpg 2x\">"},
      {"srcset w", Page, "<source srcset=\"w1.jpg 100w,w2.jpg  200w\">",
       "<source srcset=\"L/w1.jpg 100w,L/w2.jpg  200w\">"},
      {"srcset without descriptors", Page, "<img srcset=\"n1.jpg, n2.jpg,\">",
       "<img srcset=\"L/n1.jpg, L/n2.jpg,\">"},
      // Browsers read a URL up to a blank: the comma is part of it.
      {"srcset comma in URL", Page, "<img srcset=\"n1.jpg,n2.jpg\">",
       "<img srcset=\"L/n1.jpg,n2.jpg\">"},
      {"style attribute", Page, "<div style=\"background:url(tile.gif)\">x</div>",
       "<div style=\"background:url(L/tile.gif)\">x</div>"},
      {"style element", Page,
       "<style>@import \"more.css\";\nbody { background: url( 'bg.png' ) }</style>",
       "<style>@import \"L/more.css\";\nbody { background: url( 'L/bg.png' ) }</style>"},
      {"refused stays remote", Page, "<a href=refused.html>r</a><a href=b.html>b</a>",
       "<a href=refused.html>r</a><a href=L/b.html>b</a>"},
      {"script strings untouched", Page,
       "<a href=b.html></a><script>var u = \"b.html\"; if (a<b) go('x.html');</script>",
       "<a href=L/b.html></a><script>var u = \"b.html\"; if (a<b) go('x.html');</script>"},
      {"event handler untouched", Page, "<a onclick=\"go('c.html')\" href=c.html>",
       "<a onclick=\"go('c.html')\" href=L/c.html>"},
      {"comment untouched", Page, "<!-- <a href=d.html> --><a href=d.html>",
       "<!-- <a href=d.html> --><a href=L/d.html>"},
      {"text untouched", Page, "<p>see a.html</p><a href=a.html>",
       "<p>see a.html</p><a href=L/a.html>"},
      {"style sheet", StyleSheet, "@import 'more.css';\nbody { background: url(\"bg.png\") }",
       "@import 'L/more.css';\nbody { background: url(\"L/bg.png\") }"},
      {"style sheet url import", StyleSheet, "@import url(x.css);", "@import url(L/x.css);"},
      {"unclosed tag", Page, "<a href=\"a.html", "<a href=\"a.html"},
  };
  for (const Case& c : cases) {
    // All cases run inside one test, so the case name on failure is what tells them apart.
    EXPECT_EQ(Rewritten(c.input, c.mode), c.expected) << c.name;
  }
}

TEST(PageRewriterTest, RelativeLinks) {
  struct Case {
    std::string page;
    std::string target;
    std::string link;
  };
  // Worked example for the third case: from /s/h/d/e/index.html to /s/h/x.css, the shared part is
  // /s/h. The page has two directories left below it (d and e), giving two "../" before x.css.
  const Case cases[] = {
      {"/s/h/d/index.html", "/s/h/d/a.html", "a.html"},
      {"/s/h/d/index.html", "/s/h/d/e/f/b.png", "e/f/b.png"},
      {"/s/h/d/e/index.html", "/s/h/x.css", "../../x.css"},
      {"/s/h/d/x.html", "/s/h/i/p.png", "../i/p.png"},
      // A directory whose name begins its sibling's is no common part.
      {"/s/h/ab/x.html", "/s/h/a/y.png", "../a/y.png"},
      {"/s/h/a/x.html", "/s/h/ab/y.png", "../ab/y.png"},
      // Letter case counts.
      {"/s/h/D/x.html", "/s/h/d/y.html", "../d/y.html"},
      {"/s/h/x.html", "/s/h/x.html", "x.html"},
      {"/s/h/x.html", "/s/h/a b/c#d?e%f.html", "a%20b/c%23d%3Fe%25f.html"},
      {"/s/h1/x.html", "/s/h2/y.html", "../h2/y.html"},
  };
  for (const Case& c : cases) {
    // The page and the target are streamed on failure, because these cases carry no name.
    EXPECT_EQ(RelativeLink(c.page, c.target), c.link) << c.page << " -> " << c.target;
  }
}

}  // namespace
