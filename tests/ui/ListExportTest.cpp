/*
 * Checks the download-list exporter: which format a save path selects, the exact text of the GRX,
 * CSV and plain-list outputs, the HTML page filled from the message template with its escaping,
 * and the XML document Save writes and the XML reader loads back. The shared two-entry list sets
 * every field on one download and only URL and file on the other. That split shows how each format
 * treats empty optional fields. Save is checked by comparing the files it writes with the strings
 * the per-format functions return.
 */
#include "ui/ListExport.h"

#include <gtest/gtest.h>

#include "core/Messages.h"
#include "core/XuXml.h"
#include "support/TempDir.h"

namespace {

using F = TListExport::TFormat;

// One download with everything, one with only its URL and file.
const std::vector<TExportEntry> kEntries = {
    {"http://127.0.0.1/a.zip", "/home/u/Downloads/a.zip", "http://127.0.0.1/page.html", "joe",
     "secret"},
    {"ftp://127.0.0.1/b.iso", "/home/u/Downloads/b.iso", "", "", ""},
};

// Only the last extension counts, matched in any case. A dot inside a directory name (v1.grx/x),
// an unknown extension such as .txt, and no extension at all all fall back to the plain list.
TEST(ListExport, FormatFollowsTheExtensionInAnyCase) {
  const std::pair<const char*, F> cases[] = {
      {"/tmp/x.html", F::Html}, {"/tmp/x.HTM", F::Html}, {"/tmp/x.Grx", F::Grx},
      {"/tmp/x.xml", F::Xml},   {"/tmp/x.CSV", F::Csv},  {"/tmp/x.lst", F::List},
      {"/tmp/x.url", F::List},  {"/tmp/x", F::List},     {"/tmp/v1.grx/x", F::List},
      {"/tmp/x.txt", F::List},
  };
  // The path is streamed on failure so a broken case names itself.
  for (const auto& [path, format] : cases) EXPECT_EQ(TListExport::FormatOf(path), format) << path;
}

TEST(ListExport, TextFormatsWriteOptionalFieldsOnlyWhenPresent) {
  // GRX writes one key line per field and leaves out SourcePageURL, User and PassPlain when they
  // are empty, so the second entry has only its URL and File lines.
  EXPECT_EQ(TListExport::Grx(kEntries),
            "URL: http://127.0.0.1/a.zip\r\n"
            "File: /home/u/Downloads/a.zip\r\n"
            "SourcePageURL: http://127.0.0.1/page.html\r\n"
            "User: joe\r\n"
            "PassPlain: secret\r\n"
            "URL: ftp://127.0.0.1/b.iso\r\n"
            "File: /home/u/Downloads/b.iso\r\n");
  // CSV keeps the column order URL;file;user;password;referer. The second entry's empty user and
  // password still appear as quoted empty fields, but its empty referer adds nothing after the
  // last separator.
  EXPECT_EQ(TListExport::Csv(kEntries),
            "\"http://127.0.0.1/a.zip\";\"/home/u/Downloads/a.zip\";\"joe\";\"secret\";"
            "\"http://127.0.0.1/page.html\"\r\n"
            "\"ftp://127.0.0.1/b.iso\";\"/home/u/Downloads/b.iso\";\"\";\"\";\r\n");
  // The list format holds only the URLs, one CRLF-terminated line each.
  EXPECT_EQ(TListExport::List(kEntries), "http://127.0.0.1/a.zip\r\nftp://127.0.0.1/b.iso\r\n");
}

TEST(ListExport, HtmlFillsTheTemplateWithOneBlockPerDownload) {
  // The built-in template: an earlier test of this process may have loaded another language.
  Msg() = TSMessages();
  const std::string html = TListExport::Html(kEntries);
  // Both blocks must appear back to back. The optional Referer, Login and Password lines, unlike
  // Url and File, have no leading space, and the bare entry has none of them.
  const std::string first =
      "<B>a.zip</B>\r\n"
      "<UL>\r\n"
      " <LI>Url: <A HREF=\"http://127.0.0.1/a.zip\">http://127.0.0.1/a.zip</A>\r\n"
      " <LI>File: <A HREF=\"/home/u/Downloads/a.zip\">/home/u/Downloads/a.zip</A>\r\n"
      "<LI>Referer: <A HREF=\"http://127.0.0.1/page.html\">http://127.0.0.1/page.html</A>\r\n"
      "<LI>Login: joe\r\n"
      "<LI>Password: secret\r\n"
      "</UL>\r\n"
      "<B>b.iso</B>\r\n"
      "<UL>\r\n"
      " <LI>Url: <A HREF=\"ftp://127.0.0.1/b.iso\">ftp://127.0.0.1/b.iso</A>\r\n"
      " <LI>File: <A HREF=\"/home/u/Downloads/b.iso\">/home/u/Downloads/b.iso</A>\r\n"
      "</UL>\r\n";
  // The test uses find rather than equality so the template's header and footer around the blocks
  // are not fixed by the test.
  EXPECT_NE(html.find(first), std::string::npos) << html;
  EXPECT_NE(html.find("<TITLE>Morvex Downloads</TITLE>"), std::string::npos);
  // A stray '%' means a template placeholder was left unfilled; the check works only because no
  // value in kEntries contains a percent sign.
  EXPECT_EQ(html.find('%'), std::string::npos) << "a placeholder was left";
}

TEST(ListExport, HtmlEscapesEveryValueTakenFromADownload) {
  // Every special character from a download becomes a decimal character reference: " to &#34;, <
  // to &#60;, > to &#62; and & to &#38;.
  const std::string html = TListExport::Html(
      {{"http://127.0.0.1/?q=\"><script>x</script>&a=1", "/d/<i>.zip", "", "a&b", "p\"<"}});
  EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<i>"), std::string::npos) << html;
  EXPECT_NE(html.find("<A HREF=\"http://127.0.0.1/?q=&#34;&#62;&#60;script&#62;x&#60;/"
                      "script&#62;&#38;a=1\">"),
            std::string::npos)
      << html;
  // The bold heading is the last path component of the file, escaped like the rest.
  EXPECT_NE(html.find("<B>&#60;i&#62;.zip</B>"), std::string::npos) << html;
  // Login and password are escaped the same way as the URL and the file.
  EXPECT_NE(html.find("<LI>Login: a&#38;b\r\n<LI>Password: p&#34;&#60;\r\n"), std::string::npos)
      << html;
}

TEST(ListExport, XmlHoldsOneDownloadElementEachAndSaveWritesEveryFormat) {
  TempDir dir;
  // The .xml extension makes Save write the XML form.
  TListExport::Save(dir.file("out.xml"), kEntries);
  TXuXml doc;
  doc.LoadFromFile(dir.file("out.xml"));
  ASSERT_EQ(doc.Root().Name, "Downloads");
  // The root holds one element per entry, however many fields each entry sets.
  ASSERT_EQ(doc.Root().Elems().Count(), 2);
  const TXuXmlElems& full = doc.Root().Elems().Item(0).Elems();
  EXPECT_EQ(full.ReadString("Url", ""), "http://127.0.0.1/a.zip");
  EXPECT_EQ(full.ReadString("File", ""), "/home/u/Downloads/a.zip");
  EXPECT_EQ(full.ReadString("Referer", ""), "http://127.0.0.1/page.html");
  EXPECT_EQ(full.ReadString("User", ""), "joe");
  EXPECT_EQ(full.ReadString("Pass", ""), "secret");
  const TXuXmlElems& bare = doc.Root().Elems().Item(1).Elems();
  // The bare entry's element has only Url and File: empty optional fields get no child element.
  EXPECT_EQ(bare.Count(), 2);
  EXPECT_EQ(doc.Root().Elems().Item(1).Name, "Download");

  // An upper-case extension still selects GRX, and the file matches Grx() byte for byte.
  TListExport::Save(dir.file("out.GRX"), kEntries);
  EXPECT_EQ(ReadFileText(dir.file("out.GRX")), TListExport::Grx(kEntries));
  TListExport::Save(dir.file("out.url"), kEntries);
  EXPECT_EQ(ReadFileText(dir.file("out.url")), TListExport::List(kEntries));
  // Save does not create a missing parent directory; the failure surfaces as std::system_error.
  EXPECT_THROW(TListExport::Save(dir.file("missing/out.csv"), kEntries), std::system_error);
}

}  // namespace
