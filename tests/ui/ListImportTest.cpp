/*
 * Exercises the importers that turn GRX text, plain URL lists, XML documents and NZB files into
 * downloads on the schedulers SuckerFixture sets up. Each importer returns how many downloads it
 * created, and the tests compare that count with the web and FTP schedulers' lists, which Web()
 * and Ftp() expose. HTTP(S) URLs land in the web list and FTP URLs in the FTP list. URLs of other
 * schemes are refused without stopping the import. Load picks the importer from the file extension
 * in any case: it returns 0 for an extension it does not import and throws for unreadable or
 * malformed files.
 */
#include "ui/ListImport.h"

#include <gtest/gtest.h>

#include "core/XuXml.h"
#include "engine/ClassDFtp.h"
#include "engine/ClassDHttp.h"
#include "news/NzbFile.h"
#include "support/SuckerFixture.h"

namespace {

class ListImportTest : public SuckerFixture {
 protected:
  TSDownloads& Web() { return sucker->WebScheduler.Downloads; }
  TSDownloads& Ftp() { return sucker->FtpScheduler.Downloads; }
};

TEST_F(ListImportTest, GrxWhoseFirstUrlIsRefusedCreatesNothingAndIgnoresItsFileLine) {
  // The refused scheme yields no download, so the File line after it has nothing to attach to, and
  // the count is 0.
  EXPECT_EQ(TListImport::FromGrx(*sucker, "URL: gopher://127.0.0.1/a.zip\r\nFile: /tmp/a.zip\r\n"),
            0);
  EXPECT_EQ(Web().Count() + Ftp().Count(), 0);
}

TEST_F(ListImportTest, GrxLinesFillTheDownloadOfTheUrlAboveThem) {
  // Each field line fills the download of the nearest URL line above it, so lines before any URL
  // or under a refused URL are dropped. Values are trimmed (the doubled space and trailing
  // blanks), and bare LF line endings are read as well as CRLF.
  const std::string grx =
      "File: /tmp/before.zip\r\n"
      "URL: gopher://127.0.0.1/refused.zip\r\n"
      "File: /tmp/refused.zip\r\n"
      "User: nobody\r\n"
      "URL:  http://127.0.0.1/a.zip \r\n"
      "File: /tmp/a.zip \r\n"
      "SourcePageURL: http://127.0.0.1/page.html\r\n"
      "User: joe\r\n"
      "PassPlain: secret\r\n"
      "URL: ftp://127.0.0.1/b.iso\n"
      "SourcePageURL: http://127.0.0.1/ignored.html\n"
      "File: /tmp/b.iso\n";
  EXPECT_EQ(TListImport::FromGrx(*sucker, grx), 2);
  ASSERT_EQ(Web().Count(), 1);
  // The cast to TSDHttp reaches the fields only an HTTP download carries: Referer, Login and
  // Password.
  auto& http = static_cast<TSDHttp&>(Web().Item(0));
  EXPECT_EQ(http.Url, "http://127.0.0.1/a.zip");
  EXPECT_EQ(http.Filename, "/tmp/a.zip");
  EXPECT_EQ(http.Referer, "http://127.0.0.1/page.html");
  EXPECT_EQ(http.Login, "joe");
  EXPECT_EQ(http.Password, "secret");
  ASSERT_EQ(Ftp().Count(), 1);
  // The FTP download keeps the File line that came after its SourcePageURL line; it had no User
  // line, so its login stays empty.
  EXPECT_EQ(Ftp().Item(0).Filename, "/tmp/b.iso");
  EXPECT_EQ(Ftp().Item(0).Login, "");
}

TEST_F(ListImportTest, ListsTakeTheLinesThatStartWithHttpHttpsOrFtp) {
  const std::string list =
      "http://127.0.0.1/a.zip\r\n"
      "HTTP://127.0.0.1/b.zip\r\n"
      "Ftp://127.0.0.1/c.zip\n"
      "https://127.0.0.1/d.zip\n"
      "  http://127.0.0.1/indented.zip\n"
      "news://127.0.0.1/alt.test/\n"
      "\n"
      "see http://127.0.0.1/e.zip\n";
  EXPECT_EQ(TListImport::FromList(*sucker, list), 4);
  EXPECT_EQ(Web().Count(), 3);
  EXPECT_EQ(Ftp().Count(), 1);
  // The news URL must not reach the NNTP list either.
  EXPECT_EQ(sucker->NntpScheduler.Downloads.Count(), 0);
}

TEST_F(ListImportTest, XmlTakesEachDownloadElementOfADownloadsRoot) {
  TXuXml doc;
  doc.LoadFromString(
      "<Downloads>"
      "<Download><Url>http://127.0.0.1/a.zip</Url><File>/tmp/a.zip</File>"
      "<Referer>http://127.0.0.1/p.html</Referer><User>joe</User><Pass>pw</Pass></Download>"
      "<Other><Url>http://127.0.0.1/skipped.zip</Url></Other>"
      "<Download><Url>ftp://127.0.0.1/b.iso</Url><Referer>http://127.0.0.1/x</Referer></Download>"
      "<Download><Url>gopher://127.0.0.1/refused.zip</Url></Download>"
      "</Downloads>");
  // Only Download children of a Downloads root are read. The Other element and the refused gopher
  // entry drop out, which leaves 2.
  EXPECT_EQ(TListImport::FromXml(*sucker, doc), 2);
  ASSERT_EQ(Web().Count(), 1);
  auto& http = static_cast<TSDHttp&>(Web().Item(0));
  EXPECT_EQ(http.Filename, "/tmp/a.zip");
  EXPECT_EQ(http.Referer, "http://127.0.0.1/p.html");
  EXPECT_EQ(http.Login, "joe");
  EXPECT_EQ(http.Password, "pw");
  ASSERT_EQ(Ftp().Count(), 1);
  // File is optional: the FTP entry without one gets an empty Filename.
  EXPECT_EQ(Ftp().Item(0).Filename, "");

  TXuXml other;
  other.LoadFromString("<Options><Download><Url>http://127.0.0.1/c.zip</Url></Download></Options>");
  // Under any other root name nothing is imported, even though a Download child is present.
  EXPECT_EQ(TListImport::FromXml(*sucker, other), 0);
}

TEST_F(ListImportTest, LoadChoosesTheFormatByExtensionAndIgnoresOthers) {
  const std::string urls = "http://127.0.0.1/a.zip\r\n";
  WriteFileText(home.file("a.URL"), urls);
  WriteFileText(home.file("b.txt"), urls);
  WriteFileText(home.file("c.Grx"), "URL: http://127.0.0.1/c.zip\r\n");
  EXPECT_EQ(TListImport::Load(*sucker, home.file("a.URL")), 1);
  // .txt is not an import format, so Load returns 0 though the content is a valid list.
  EXPECT_EQ(TListImport::Load(*sucker, home.file("b.txt")), 0);
  EXPECT_EQ(TListImport::Load(*sucker, home.file("c.Grx")), 1);
  // a.URL and c.Grx each added one web download; b.txt added none.
  EXPECT_EQ(Web().Count(), 2);
  // An unreadable file throws std::system_error instead of returning 0.
  EXPECT_THROW(TListImport::Load(*sucker, home.file("missing.lst")), std::system_error);
}

// File > Import of an NZB: its files to the news list, or for a malformed one nothing and the
// reason the window shows.
TEST_F(ListImportTest, AnNzbAddsItsFilesToTheNewsListAndAMalformedOneNothing) {
  // The upper-case .NZB extension still selects the NZB reader.
  const std::string good = home.file("post.NZB");
  WriteFileText(good,
                "<nzb><file subject=\"&quot;a.bin&quot; yEnc\"><segments>"
                "<segment number=\"1\">1@x</segment><segment number=\"2\">2@x</segment>"
                "</segments></file><file subject=\"b\"><segments><segment number=\"1\">3@x"
                "</segment></segments></file></nzb>");
  EXPECT_EQ(TListImport::Load(*sucker, good), 2);
  TSDownloads& news = sucker->NntpScheduler.Downloads;
  ASSERT_EQ(news.Count(), 2);
  // The name is the quoted part of the subject, with its entities decoded; a subject without
  // quotes, like "b", is taken whole.
  EXPECT_EQ(news.Item(0).Name, "a.bin");
  EXPECT_EQ(news.Item(1).Name, "b");
  const std::string bad = home.file("bad.nzb");
  // This file has no segments element and its closing tags do not match.
  WriteFileText(bad, "<nzb><file subject=\"x\"></nzb>");
  EXPECT_THROW(TListImport::Load(*sucker, bad), ENzbError);
  // The throw leaves the news list as it was, so a malformed file imports nothing at all.
  EXPECT_EQ(news.Count(), 2);
}

}  // namespace
