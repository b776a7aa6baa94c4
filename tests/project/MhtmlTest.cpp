/*
 * Tests MHTML export: the quoted-printable encoder's round trip and line rules, the writer's
 * headers, part types, encodings, progress calls and failure handling, and a web project's export
 * of its download history. The writer tests use two temporary directories. Part writes source
 * files into one, and the archive goes into the other, so a failed export shows as an output
 * directory left empty. Each archive is parsed back with ReadMultipart, and BrokenMhtmlLinks
 * checks its links. The project tests fill a TPWeb history by hand, write the files it names under
 * the save root and call ExportMhtml.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "mail/MimeText.h"
#include "net/QuotedPrintable.h"
#include "project/ClassPWeb.h"
#include "project/MhtmlWriter.h"
#include "support/LocalCopy.h"
#include "support/MimeReader.h"
#include "support/SuckerFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Every byte value from 0 to 255 once, in order. A round trip through it covers NUL, control
// bytes, '=' and bytes above 127. It serves as content for both quoted-printable and base64 parts.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(QuotedPrintable, DecodesToTheSameBytesInShortSevenBitLines) {
  // Each case aims at one rule: empty input, '=' that must be escaped, CRLF pairs kept as line
  // ends, blanks and tabs before a line end, lone LF and CR, a 300-character run that must be
  // split into soft lines, a run of '=' then 80 spaces where escapes and trailing blanks meet a
  // line split, bytes above 127, and every byte.
  const std::string cases[] = {
      "",
      "plain text",
      "a=b and =_ inside",
      "line one\r\nline two\r\n",
      "blank at the end \r\ntab at the end\t",
      "lone\nline\rfeeds",
      std::string(300, 'x'),
      std::string(100, '=') + std::string(80, ' ') + "end",
      "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
      AllBytes(),
  };
  for (const std::string& text : cases) {
    const std::string encoded = QuotedPrintableEncode(text);
    EXPECT_EQ(DecodeQuotedPrintable(encoded), text) << encoded;
    // The boundary checked in the writer test contains "=_", so a body without that pair can never
    // hold the boundary.
    EXPECT_EQ(encoded.find("=_"), std::string::npos) << encoded;
    size_t start = 0;
    // Splits on every CRLF, hard and soft breaks alike. Text ending in CRLF gets one more pass
    // over an empty last line, and so does empty input. After the last piece, start becomes size +
    // 2, which ends the loop.
    while (start <= encoded.size()) {
      size_t end = encoded.find("\r\n", start);
      if (end == std::string::npos) end = encoded.size();
      const std::string line = encoded.substr(start, end - start);
      // 76 characters is the RFC 2045 line limit, counting a soft-break '='.
      EXPECT_LE(line.size(), 76u) << line;
      // A line may keep only printable ASCII and tab; everything else must be escaped.
      for (unsigned char c : line) EXPECT_TRUE((c >= 32 && c < 127) || c == '\t') << line;
      // Readers drop blanks at the end of a line.
      if (!line.empty()) {
        EXPECT_TRUE(line.back() != ' ' && line.back() != '\t') << line;
      }
      start = end + 2;
    }
  }
}

// Gives each test a source directory and a separate, initially empty output directory.
class MhtmlWriterTest : public ::testing::Test {
 protected:
  // Writes the content to a file in `dir` and pairs that file's path with a site.example URL whose
  // last segment is the file name.
  TMhtmlPart Part(const std::string& name, const std::string& content) {
    WriteFileText(dir.file(name), content);
    return {"http://site.example/" + name, dir.file(name)};
  }

  TempDir dir;
  TempDir out;
};

TEST_F(MhtmlWriterTest, EveryPartIsTypedEncodedAndDecodesToItsFile) {
  // The page mixes CRLF and lone LF, bytes above 127, "=_" and a 200-character run, so its part
  // needs escapes and soft breaks. It also links to img.png, which must resolve to another part.
  const std::string page =
      "<html>\r\n<p>caf\xC3\xA9 =_ " + std::string(200, 'w') + "</p>\n<img src=img.png></html>";
  // Each file with the type and transfer encoding its part must carry. Text types get
  // quoted-printable and the rest base64, even the empty GIF. An unknown extension falls back to
  // application/octet-stream.
  const struct {
    std::string name, content, type, encoding;
  } files[] = {
      {"index.html", page, "text/html", "quoted-printable"},
      {"page.php", "<p>php</p>", "text/html", "quoted-printable"},
      {"style.css", "p { background: url(img.png) }\n", "text/css", "quoted-printable"},
      {"app.js", "var a = \"=_\";\n", "application/javascript", "quoted-printable"},
      {"img.png", AllBytes(), "image/png", "base64"},
      {"font.woff2", std::string("wOF2\0\x01", 6), "font/woff2", "base64"},
      {"data.unknownext", AllBytes() + AllBytes(), "application/octet-stream", "base64"},
      {"empty.gif", "", "image/gif", "base64"},
  };
  std::vector<TMhtmlPart> parts;
  for (const auto& f : files) parts.push_back(Part(f.name, f.content));
  std::vector<std::pair<size_t, size_t>> progress;
  const std::string file = out.file("site.mhtml");
  // The callback records every (done, total) pair it receives.
  TMhtmlWriter::Write(file, "My site", parts,
                      [&](size_t done, size_t total) { progress.emplace_back(done, total); });

  const std::string text = ReadFileText(file);
  MimeMessage message;
  ASSERT_NO_THROW(message = ReadMultipart(text)) << text.substr(0, 2000);
  MimeHeader& type = message.headers["content-type"];
  EXPECT_EQ(type.value, "multipart/related");
  EXPECT_NE(type.params["boundary"].find("=_"), std::string::npos);
  EXPECT_NE(text.find("type=\"text/html\""), std::string::npos);
  // The first part given is the start part, named by its URL.
  EXPECT_NE(text.find("start=\"http://site.example/index.html\""), std::string::npos);
  EXPECT_EQ(message.headers["subject"].value, "My site");
  EXPECT_EQ(message.headers["mime-version"].value, "1.0");
  EXPECT_FALSE(message.headers["date"].value.empty());
  // One part per file, in the order given, which the loop below relies on.
  ASSERT_EQ(message.parts.size(), std::size(files));
  for (size_t i = 0; i < std::size(files); ++i) {
    const MimePart& part = message.parts[i];
    EXPECT_EQ(part.headers.at("content-location").value, "http://site.example/" + files[i].name);
    EXPECT_EQ(part.headers.at("content-type").value, files[i].type) << files[i].name;
    EXPECT_EQ(part.headers.at("content-transfer-encoding").value, files[i].encoding)
        << files[i].name;
    EXPECT_EQ(part.body, files[i].content) << files[i].name;
  }
  // Nine calls for eight files, running from 0 of 8 to 8 of 8.
  ASSERT_EQ(progress.size(), std::size(files) + 1);
  EXPECT_EQ(progress.front(), std::make_pair(size_t{0}, std::size(files)));
  EXPECT_EQ(progress.back(), std::make_pair(std::size(files), std::size(files)));
  EXPECT_EQ(BrokenMhtmlLinks(message, "site.example:"), std::vector<std::string>{});
}

TEST_F(MhtmlWriterTest, AnUnreadablePartFailsTheExportAndLeavesNoFile) {
  // A directory under an image's name: it exists but cannot be read as a file.
  fs::create_directories(dir.file("adir.png"));
  // Three ways a part can fail: a missing image, a missing page, and a directory.
  const TMhtmlPart unreadable[] = {
      {"http://site.example/gone.png", dir.file("gone.png")},
      {"http://site.example/gone.html", dir.file("gone.html")},
      {"http://site.example/adir.png", dir.file("adir.png")},
  };
  for (const TMhtmlPart& bad : unreadable) {
    // A readable part comes before the bad one and another after it.
    const std::vector<TMhtmlPart> parts{Part("index.html", "<p>x</p>"), bad, Part("b.png", "png")};
    const std::string file = out.file("site.mhtml");
    try {
      TMhtmlWriter::Write(file, "site", parts);
      ADD_FAILURE() << bad.File << " was exported";
    } catch (const std::runtime_error& e) {
      // The error must name both the unreadable file and the output file.
      EXPECT_NE(std::string(e.what()).find(bad.File), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    // Nothing remains in the output directory, not even a partial file.
    EXPECT_TRUE(fs::is_empty(out.path())) << bad.File;
  }
  // An old file of that name stays as it was.
  WriteFileText(out.file("old.mhtml"), "old");
  // The export fails while a file of the output name already exists.
  EXPECT_THROW(TMhtmlWriter::Write(out.file("old.mhtml"), "site", {unreadable[0]}),
               std::runtime_error);
  EXPECT_EQ(ReadFileText(out.file("old.mhtml")), "old");
}

TEST(MhtmlWriter, HeaderValuesStaySevenBitAndQuoted) {
  // Space, bytes above 127, quotes, CR and LF are percent-escaped, so a location stays seven-bit
  // and cannot end the header line or add a header. ':' and '/' stay as they are.
  EXPECT_EQ(TMhtmlWriter::HeaderLocation("http://h/a b/\xC3\xA9\"x\".png\r\nX: y"),
            "http://h/a%20b/%C3%A9%22x%22.png%0D%0AX:%20y");
  // Extensions match regardless of case, and .cgi counts as a page. A name without an extension
  // falls back to application/octet-stream.
  const struct {
    const char* file;
    const char* type;
  } types[] = {{"a.HTM", "text/html"},       {"a.cgi", "text/html"},
               {"a.CSS", "text/css"},        {"a.js", "application/javascript"},
               {"a.xml", "application/xml"}, {"a.jpeg", "image/jpeg"},
               {"a.svg", "image/svg+xml"},   {"noext", "application/octet-stream"}};
  for (const auto& t : types) EXPECT_EQ(TMhtmlWriter::PartType(t.file), t.type) << t.file;
}

TEST_F(MhtmlWriterTest, AFileOfNoKnownTypeThatBeginsAsAPageIsOne) {
  // Names without a known extension are typed by their start. get-1 and get-2 show that leading
  // blanks, line ends or get-2's leading bytes are passed over. get-3 shows a tag merely beginning
  // with html is not a page, get-4 that markup later on does not count, and get-5 that empty stays
  // octet-stream. pic.png shows a known extension wins over content.
  const struct {
    std::string name, content, type;
  } files[] = {
      {"go", "<html><head><meta http-equiv=\"refresh\" content=\"0; URL=a.html\">", "text/html"},
      {"get-1", " \r\n<!DOCTYPE HTML>\n<p>x</p>", "text/html"},
      {"get-2", "\xEF\xBB\xBF<p>x</p>", "text/html"},
      {"get-3", "<htmlx>", "application/octet-stream"},
      {"get-4", "%PDF-1.4 <html>", "application/octet-stream"},
      {"get-5", "", "application/octet-stream"},
      {"pic.png", "<html>", "image/png"},
  };
  for (const auto& f : files) {
    WriteFileText(dir.file(f.name), f.content);
    EXPECT_EQ(TMhtmlWriter::PartType(dir.file(f.name)), f.type) << f.name;
  }
}

// A web project saving under the home, its files under `root` for URLs of `host`.
class MhtmlExportTest : public SuckerFixture {
 protected:
  // Only name and save path are set. Files of host's URLs go under root, whose directory joins
  // host and port with '_'.
  MhtmlExportTest() {
    project.Name = "site";
    project.SavePath = home.file("save");
  }

  TPWeb project{1};
  const std::string host = "http://127.0.0.1:8080";
  const std::string root = home.file("save/127.0.0.1_8080/");
};

// Whatever the last run did with a file, the copy holds it while it is there; what a limit
// refused is no part of it.
TEST_F(MhtmlExportTest, FilesOfTheCopyOnceEachWhereTheirLinksLead) {
  // sub is made a directory, so the history entry for host/sub names a directory rather than a
  // file.
  fs::create_directories(root + "sub");
  struct Entry {
    std::string url;
    std::string file;  // under root; empty: none on the disk
    uint8_t status;
    std::string content;
  };
  // The file name the project gives a URL with a query, so the page can be written there and
  // linked to.
  const std::string queryName =
      fs::path(project.LocalNameFor(host + "/list.php?page=2")).filename().string();
  // Later entries repeat index.html, name the directory sub, point the root URL at index.html
  // again, and add a failed download, a gone file and two cancelled ones. The expected parts hold
  // each file once, at host plus its path under root, percent-escaped. The failed and unchanged
  // files stay in; the refused file, the gone one, the directory and the repeats stay out.
  const Entry entries[] = {
      {host + "/index.html", "index.html", dsDone,
       "<a href=sub/index.html>s</a> <a href=" + queryName + ">2</a> <img src=\"a%20b.png\">"},
      {host + "/sub/", "sub/index.html", dsDone, "<a href=../index.html>home</a>"},
      {host + "/list.php?page=2", queryName, dsDone, "<p>page 2</p>"},
      {host + "/a%20b.png", "a b.png", dsDone, "png"},
      {host + "/failed.png", "failed.png", dsFailed, "half"},
      {host + "/gone.png", "", dsDone, ""},
      {host + "/index.html", "index.html", dsDone, ""},
      {host + "/sub", "sub", dsDone, ""},  // redirected to sub/: a directory now
      {host + "/", "index.html", dsDone, ""},
      {host + "/old.png", "old.png", dsCancelled, "old"},  // an update found it unchanged
      {host + "/big.zip", "big.incomplete.zip", dsCancelled, "part"},  // refused by a limit
      // A redirection's page, under the name of its URL.
      {host + "/go", "go", dsDone,
       "<html><head><meta http-equiv=\"refresh\" content=\"0; URL=index.html\"></head></html>"},
  };
  // An entry with no file still gets the path gone.png, which is never written. Entries with empty
  // content reuse what an earlier entry wrote, or the directory.
  for (const Entry& e : entries) {
    TSHistoryItem& item = project.History.Add();
    item.Url = e.url;
    item.Status = e.status;
    item.Filename = root + (e.file.empty() ? "gone.png" : e.file);
    if (!e.content.empty()) WriteFileText(item.Filename, e.content);
  }
  const std::string file = home.file("site.mhtml");
  project.ExportMhtml(file);
  const MimeMessage message = ReadMultipart(ReadFileText(file));
  std::vector<std::string> locations;
  for (const MimePart& part : message.parts) {
    locations.push_back(part.headers.at("content-location").value);
  }
  EXPECT_EQ(locations,
            (std::vector<std::string>{host + "/index.html", host + "/sub/index.html",
                                      host + "/" + queryName, host + "/a%20b.png",
                                      host + "/failed.png", host + "/old.png", host + "/go"}));
  ASSERT_EQ(message.parts.size(), 7u);
  // The part at a%20b.png holds the bytes of the file "a b.png".
  EXPECT_EQ(message.parts[3].body, "png");
  // go has no extension, so it is typed from its content as a page.
  EXPECT_EQ(message.parts[6].headers.at("content-type").value, "text/html");
  EXPECT_EQ(BrokenMhtmlLinks(message, "127.0.0.1:8080"), std::vector<std::string>{});
}

// A link put in a saved file's place is not followed into the export, and a link where the
// export goes is replaced, never written through.
TEST_F(MhtmlExportTest, LinksNeitherLeakIntoNorLeadTheExport) {
  const std::string outside = home.file("outside/");
  fs::create_directories(root);
  fs::create_directories(outside);
  WriteFileText(outside + "secret.txt", "a secret");
  WriteFileText(root + "index.html", "<p>page</p>");
  // The saved secret.txt is a link to a file outside root. Its entry is done, yet it must not
  // become a part.
  fs::create_symlink(outside + "secret.txt", root + "secret.txt");
  for (const std::string name : {"index.html", "secret.txt"}) {
    TSHistoryItem& item = project.History.Add();
    item.Url = host + "/" + name;
    item.Status = dsDone;
    item.Filename = root + name;
  }
  // Each round puts a link at the export path: first to the outside secret, then to a name that
  // does not exist yet.
  for (const std::string target : {"secret.txt", "nothing-yet.mhtml"}) {
    SCOPED_TRACE(target);
    const std::string file = home.file("site.mhtml");
    fs::remove(file);
    fs::create_symlink(outside + target, file);
    project.ExportMhtml(file);
    // The export replaced the link with a real file.
    EXPECT_FALSE(fs::is_symlink(file));
    const MimeMessage message = ReadMultipart(ReadFileText(file));
    ASSERT_EQ(message.parts.size(), 1u);
    EXPECT_EQ(message.parts[0].headers.at("content-location").value, host + "/index.html");
    // Neither link target was written through.
    EXPECT_EQ(ReadFileText(outside + "secret.txt"), "a secret");
    EXPECT_FALSE(fs::exists(outside + "nothing-yet.mhtml"));
  }
}

}  // namespace
