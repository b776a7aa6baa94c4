/*
 * Tests NZB parsing. Documents in several accepted shapes are checked for file count, quoted name,
 * first message id and segment count, and one file is checked for segment order, sizes, poster and
 * groups. Every entry of a table of unusable documents must throw ENzbError with a non-empty,
 * one-line message.
 */
#include "news/NzbFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An XML declaration and a public DOCTYPE, as NZB files often begin.
const char* kDoctype =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n"
    "<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD NZB 1.1//EN\" "
    "\"http://www.newzbin.com/DTD/nzb/nzb-1.1.dtd\">\n";

// Builds one file element with a fixed poster, date and group; subject and segment markup are
// pasted in unescaped, so callers write their own entities.
std::string File(const std::string& subject, const std::string& segments) {
  return "<file poster=\"a@b.c (A)\" date=\"1\" subject=\"" + subject +
         "\"><groups><group>alt.binaries.test</group></groups><segments>" + segments +
         "</segments></file>";
}

struct Accepted {
  const char* what;
  std::string text;
  std::string name;  // of the first file
  size_t files;
  std::string firstId;  // of the first file's first segment
  size_t segments;      // of the first file
};

TEST(NzbFile, AcceptsTheFormsPostersWrite) {
  const std::string seg = "<segment bytes=\"10\" number=\"1\">id1@x</segment>";
  // QuotedName is the text between the subject's double quotes, written as &quot; or &#34;, and
  // empty when there are none. A message id loses surrounding blanks and angle brackets after
  // entities expand, so '  &lt;a&amp;b@x&gt; ' gives 'a&b@x'.
  const Accepted cases[] = {
      {"DOCTYPE and namespace",
       std::string(kDoctype) +
           "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\"><head><meta type=\"title\">T"
           "</meta></head>" +
           File("&quot;a b.bin&quot; yEnc (1/1)", seg) + "</nzb>",
       "a b.bin", 1, "id1@x", 1},
      {"no namespace, two files",
       "<nzb>" + File("&quot;x.bin&quot; (1/2)", seg) + File("&quot;y.bin&quot;", seg) + "</nzb>",
       "x.bin", 2, "id1@x", 1},
      {"prefixed namespace",
       "<n:nzb xmlns:n=\"urn:x\"><n:file subject=\"&#34;p.bin&#34;\">"
       "<n:segments><n:segment number=\"1\">id1@x</n:segment></n:segments></n:file></n:nzb>",
       "p.bin", 1, "id1@x", 1},
      {"predefined entities and brackets in the id",
       "<nzb>" + File("s &amp; t", "<segment number=\"1\">  &lt;a&amp;b@x&gt; </segment>") +
           "</nzb>",
       "", 1, "a&b@x", 1},
      {"segments out of order, one twice, no bytes",
       "<nzb>" +
           File("&quot;o&quot;",
                "<segment number=\"3\">c@x</segment><segment number=\"1\">a@x"
                "</segment><segment number=\"3\">d@x</segment>") +
           "</nzb>",
       "o", 1, "a@x", 2},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    const TNzbFile nzb = TNzbFile::Parse(c.text);
    ASSERT_EQ(nzb.Files.size(), c.files);
    EXPECT_EQ(nzb.Files[0].QuotedName(), c.name);
    // Segments are sorted by number and a repeated number keeps only one entry, so numbers 3, 1, 3
    // leave two segments led by a@x.
    EXPECT_EQ(nzb.Files[0].Segments.front().MessageId, c.firstId);
    EXPECT_EQ(nzb.Files[0].Segments.size(), c.segments);
  }
}

TEST(NzbFile, KeepsSegmentOrderSizesAndGroups) {
  const TNzbFile nzb = TNzbFile::Parse("<nzb>" +
                                       File("&quot;o&quot;",
                                            "<segment bytes=\"7\" number=\"2\">b@x</segment>"
                                            "<segment bytes=\"5\" number=\"1\">a@x</segment>") +
                                       "</nzb>");
  const TNzbEntry& file = nzb.Files.at(0);
  ASSERT_EQ(file.Segments.size(), 2u);
  // Listed as number 2 then 1, the segments come back in number order with their byte sizes.
  EXPECT_EQ(file.Segments[0].Number, 1);
  EXPECT_EQ(file.Segments[0].Bytes, 5);
  EXPECT_EQ(file.Segments[1].MessageId, "b@x");
  EXPECT_EQ(file.Poster, "a@b.c (A)");
  EXPECT_EQ(file.Groups, std::vector<std::string>{"alt.binaries.test"});
}

TEST(NzbFile, RefusesWhatCannotBeUsedWithOneLine) {
  const std::string seg = "<segment number=\"1\">a@x</segment>";
  // Refused too: a message id holding CR LF, entities defined in an internal subset (even small
  // ones), external entities and DTDs, and undefined entities.
  const std::pair<const char*, std::string> cases[] = {
      {"malformed", "<nzb>" + File("x", seg)},
      {"not XML", "hello"},
      {"empty", ""},
      {"other root", "<html>" + File("x", seg) + "</html>"},
      {"no files", "<nzb><head/></nzb>"},
      {"file without segments", "<nzb>" + File("x", "") + "</nzb>"},
      {"segment without number", "<nzb>" + File("x", "<segment>a@x</segment>") + "</nzb>"},
      {"segment number not a number",
       "<nzb>" + File("x", "<segment number=\"one\">a@x</segment>") + "</nzb>"},
      {"segment without id", "<nzb>" + File("x", "<segment number=\"1\"> </segment>") + "</nzb>"},
      {"id with a line end",
       "<nzb>" + File("x", "<segment number=\"1\">a@x&#13;&#10;QUIT</segment>") + "</nzb>"},
      {"entity expansion",
       "<!DOCTYPE nzb [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
       "<nzb>" +
           File("&b;", seg) + "</nzb>"},
      {"external entity", "<!DOCTYPE nzb [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><nzb>" +
                              File("&e;", seg) + "</nzb>"},
      {"undefined entity", "<nzb>" + File("&nothere;", seg) + "</nzb>"},
      {"external DTD with an entity it would define",
       std::string("<!DOCTYPE nzb SYSTEM \"file:///etc/nzb.dtd\">") + "<nzb>" +
           File("x", "<segment number=\"1\">&e;</segment>") + "</nzb>"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    try {
      TNzbFile::Parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const ENzbError& e) {
      const std::string message = e.what();
      EXPECT_FALSE(message.empty());
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

}  // namespace
