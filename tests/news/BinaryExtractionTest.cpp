/*
 * Tests how fetched news articles become files in the download directory. Arrive writes an article
 * into its spool path and hands it to TBinaryAssembly::HandleBinaries, then pumps the fixture's
 * loop until no TSNntpBinaries job is live, so each check sees finished work. Post splits random
 * data into yEnc parts, and UuLines builds uu or xx lines for single-article cases. The checks
 * cover decoding when the last part arrives, name collisions, damaged or missing parts, names that
 * would leave the directory, mixed encodings, and the history, spool records and log that each
 * outcome leaves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "news/BinaryAssembly.h"
#include "news/ClassNntpBinaries.h"
#include "news/SpoolFile.h"
#include "news/SpoolLayout.h"
#include "support/SuckerFixture.h"
#include "support/YencEncoder.h"

namespace {

namespace fs = std::filesystem;

// A fixed seed gives the same bytes on every run, so failures repeat.
std::string Random(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

// uuencode (or xxencode) of data, 45 bytes a line.
std::vector<std::string> UuLines(const std::string& data, bool xx) {
  const char* xxTable = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  auto put = [&](int v) { return xx ? xxTable[v] : static_cast<char>(v == 0 ? '`' : v + 32); };
  std::vector<std::string> lines;
  for (size_t at = 0; at < data.size(); at += 45) {
    // Two zero bytes are padded on so that reading chunk[i + 1] and chunk[i + 2] on a short last
    // group stays in bounds. For 1000 bytes the last line holds n = 10: four groups, the last
    // using two pad bytes.
    const std::string chunk = data.substr(at, 45) + std::string(2, '\0');
    const size_t n = std::min<size_t>(45, data.size() - at);
    std::string line(1, put(static_cast<int>(n)));
    for (size_t i = 0; i < n; i += 3) {
      const auto a = static_cast<uint8_t>(chunk[i]), b = static_cast<uint8_t>(chunk[i + 1]),
                 c = static_cast<uint8_t>(chunk[i + 2]);
      line += put(a >> 2);
      line += put(((a & 3) << 4) | (b >> 4));
      line += put(((b & 15) << 2) | (c >> 6));
      line += put(c & 63);
    }
    lines.push_back(line);
  }
  // A line whose count character encodes 0 ends the data.
  lines.push_back(std::string(1, put(0)));
  return lines;
}

class BinaryExtractionTest : public SuckerFixture {
 protected:
  std::string Article(int64_t number) {
    return TSpoolLayout::ArticlePath(sucker->SpoolDir(), "0", "1", "test.binaries", number);
  }
  // An article fetched: its file written, then handed over as the job's end does.
  void Arrive(const std::string& subject, int64_t number, const std::vector<std::string>& lines) {
    const std::string path = Article(number);
    fs::create_directories(fs::path(path).parent_path());
    std::string body;
    for (const std::string& line : lines) body += line + "\r\n";
    WriteFileText(path, body);
    TBinaryAssembly::HandleBinaries(*sucker, subject, number,
                                    "news://test.binaries/" + std::to_string(number), path);
    ASSERT_TRUE(
        loop.pumpUntil([] { return TSNntpBinaries::LiveCount() == 0; }, std::chrono::seconds(20)));
  }
  // A yEnc post of data in `parts` parts: the lines of each part's article.
  static std::vector<std::vector<std::string>> Post(const std::string& name,
                                                    const std::string& data, int parts) {
    std::vector<std::vector<std::string>> articles;
    for (int p = 1; p <= parts; ++p) {
      // Part p covers [size*(p-1)/parts, size*p/parts). For 100000 bytes in 3 parts: 0–33333,
      // 33333–66666 and 66666–100000, with no byte lost to rounding.
      const size_t begin = data.size() * (p - 1) / parts, end = data.size() * p / parts;
      articles.push_back(YencArticle(name, data, p, parts, begin, end, 128));
    }
    return articles;
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    if (!fs::exists(DownloadDir())) return names;
    for (const auto& entry : fs::directory_iterator(DownloadDir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Parts 2 and 3 arrive first and nothing is written yet. A later damaged copy of part 2 is ignored
// because a good one is already held. Part 1 completes the set, the file is written, and the three
// article files are deleted.
TEST_F(BinaryExtractionTest, PartsDecodeInOrderWhenTheLastArrives) {
  const std::string data = Random(100000, 1);
  const auto articles = Post("holiday.rar", data, 3);
  Arrive("Holiday (2/3) holiday.rar", 102, articles[1]);
  Arrive("Holiday (3/3) holiday.rar", 103, articles[2]);
  EXPECT_TRUE(Listing().empty());
  // A second copy of part 2, damaged: the first one stands.
  auto damaged = articles[1];
  damaged[3] = "xxxx";
  Arrive("Holiday (2/3) holiday.rar", 202, damaged);
  Arrive("Holiday (1/3) holiday.rar", 101, articles[0]);
  ASSERT_EQ(Listing(), std::vector<std::string>{"holiday.rar"});
  EXPECT_EQ(ReadFileText(DownloadDir() + "holiday.rar"), data);
  for (int64_t n : {101, 102, 103}) EXPECT_FALSE(fs::exists(Article(n))) << n;
  // Recorded once, with the URL of the article that made it whole.
  ASSERT_EQ(sucker->History.Count(), 1);
  const TSHistoryItem& entry = sucker->History.Items(0);
  EXPECT_EQ(entry.Filename, DownloadDir() + "holiday.rar");
  EXPECT_EQ(entry.Size, 100000);
  // The URL is that of article 101, the last part to arrive.
  EXPECT_EQ(entry.Url, "news://test.binaries/101");
  EXPECT_EQ(entry.Status, 4);
  // Every record of the binary is used; compaction removed them.
  for (const TSpoolRecord& record : TSpoolFile::Read(TSpoolLayout::LocalSpool(sucker->SpoolDir())))
    EXPECT_NE(record.Name, "Holiday  holiday.rar");
}

// Two posts share the name x.bin but differ in part count, so they are kept apart. The user's
// existing x.bin is left untouched; the 2-part post completes first (article 4) and gets Copy (1),
// and the 3-part post gets Copy (2).
TEST_F(BinaryExtractionTest, BinariesOfOneNameStayApartAndNeverAppend) {
  const std::string two = Random(5000, 2), three = Random(7000, 3), old = "the user's own file";
  fs::create_directories(DownloadDir());
  WriteFileText(DownloadDir() + "x.bin", old);
  const auto a = Post("x.bin", two, 2), b = Post("x.bin", three, 3);
  Arrive("x.bin (1/2)", 1, a[0]);
  Arrive("x.bin (1/3)", 2, b[0]);
  Arrive("x.bin (2/3)", 3, b[1]);
  Arrive("x.bin (2/2)", 4, a[1]);
  Arrive("x.bin (3/3)", 5, b[2]);
  EXPECT_EQ(ReadFileText(DownloadDir() + "x.bin"), old);
  EXPECT_EQ(ReadFileText(DownloadDir() + "Copy (1) of x.bin"), two);
  EXPECT_EQ(ReadFileText(DownloadDir() + "Copy (2) of x.bin"), three);
}

TEST_F(BinaryExtractionTest, ABinaryOf300Parts) {
  const std::string data = Random(300 * 97, 4);
  const auto articles = Post("many.bin", data, 300);
  // Parts arrive in reverse, 300 down to 1, with exactly 97 bytes each.
  for (int p = 300; p >= 1; --p) Arrive("many (" + std::to_string(p) + "/300)", p, articles[p - 1]);
  EXPECT_EQ(ReadFileText(DownloadDir() + "many.bin"), data);
}

TEST_F(BinaryExtractionTest, DamagedBinariesAreKeptAsIncomplete) {
  const std::string data = Random(30000, 5);
  const auto articles = Post("d.bin", data, 3);
  auto badCrc = articles[1];
  // The first lower-case letter from a to y on the third line that does not follow an "=" escape
  // is raised by one. That changes one decoded byte and leaves the line well formed.
  for (size_t i = 1; i < badCrc[2].size(); ++i) {
    if (badCrc[2][i - 1] != '=' && badCrc[2][i] >= 'a' && badCrc[2][i] < 'z') {
      ++badCrc[2][i];
      break;
    }
  }
  auto truncated = articles[1];
  // Dropping the last line removes the =yend line the reason refers to.
  truncated.pop_back();
  const struct {
    const char* what;
    std::vector<std::string> part2;
    bool missing;
    const char* reason;
  } cases[] = {
      {"wrong CRC", badCrc, false, "part 2 CRC32 mismatch"},
      {"truncated", truncated, false, "part 2 ends before =yend"},
      {"hole", articles[1], true, "part 2 of 3 missing"},
  };
  int64_t number = 10;
  // Article numbers keep counting across cases so no case reuses another's spool file. The
  // download directory is cleared so each case's listing stands alone.
  for (const auto& c : cases) {
    fs::remove_all(DownloadDir());
    Arrive("d.bin (2/3)", number++, c.part2);
    // The hole case keeps part 2's record but deletes its article file, so the part is missing at
    // decode time.
    if (c.missing) fs::remove(Article(number - 1));
    Arrive("d.bin (3/3)", number++, articles[2]);
    Arrive("d.bin (1/3)", number++, articles[0]);
    EXPECT_EQ(Listing(), std::vector<std::string>{"d.incomplete.bin"}) << c.what;
    EXPECT_NE(Log().find("NNTP Binaries: d.bin incomplete: " + std::string(c.reason)),
              std::string::npos)
        << c.what << "\n"
        << Log();
    const TSHistoryItem& entry = sucker->History.Items(sucker->History.Count() - 1);
    EXPECT_EQ(entry.Filename, DownloadDir() + "d.incomplete.bin") << c.what;
    EXPECT_EQ(entry.Status, 6) << c.what;
  }
}

TEST_F(BinaryExtractionTest, NamesStayInsideTheDirectory) {
  const std::string data = "payload";
  // Every name arrives as article 50, and each Arrive rewrites that spool file. Leading "..",
  // slashes and backslashes are stripped down to a last plain name, and ".." alone becomes
  // "unnamed".
  for (const char* name : {"../x", "..\\..\\y", "/etc/z", ".."}) {
    Arrive(std::string("evil ") + name, 50, YencArticle(name, data, 0, 0, 0, data.size()));
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"unnamed", "x", "y", "z"}));
  EXPECT_FALSE(fs::exists(DownloadDir() + "../x"));
}

TEST_F(BinaryExtractionTest, UuXxAndMimeInOneArticle) {
  const std::string a = Random(1000, 6), b = Random(200, 7), c = Random(3000, 8);
  std::vector<std::string> lines = {"Some text first", "begin 0644 a.xx"};
  for (const std::string& l : UuLines(a, true)) lines.push_back(l);
  lines.push_back("end");
  lines.push_back("begin 755 b.uu");
  for (const std::string& l : UuLines(b, false)) lines.push_back(l);
  lines.push_back("end");
  // The MIME part's name sits on a folded header line beginning with a tab, which must be joined
  // to the Content-Type line before it.
  lines.insert(lines.end(), {"--frontier", "Content-Type: text/plain", "", "hello", "--frontier",
                             "Content-Type: application/octet-stream;", "\tname=\"c.bin\"",
                             "Content-Transfer-Encoding: base64", ""});
  // Each 3 bytes become 24 bits and then four 6-bit table indices, with "=" padding a short last
  // group. Since 3000 is a multiple of 3, this data needs no padding.
  const std::string b64 = [&] {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < c.size(); i += 3) {
      uint32_t v = static_cast<uint8_t>(c[i]) << 16;
      if (i + 1 < c.size()) v |= static_cast<uint8_t>(c[i + 1]) << 8;
      if (i + 2 < c.size()) v |= static_cast<uint8_t>(c[i + 2]);
      out += t[v >> 18];
      out += t[(v >> 12) & 63];
      out += i + 1 < c.size() ? t[(v >> 6) & 63] : '=';
      out += i + 2 < c.size() ? t[v & 63] : '=';
    }
    return out;
  }();
  for (size_t at = 0; at < b64.size(); at += 76) lines.push_back(b64.substr(at, 76));
  lines.insert(lines.end(), {"--frontier", "Content-Disposition: attachment; filename=d.txt",
                             "Content-Transfer-Encoding: quoted-printable", "",
                             "caf=C3=A9 =", "au lait", "--frontier--"});
  Arrive("mixed", 60, lines);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.xx", "b.uu", "c.bin", "d.txt"}));
  EXPECT_EQ(ReadFileText(DownloadDir() + "a.xx"), a);
  EXPECT_EQ(ReadFileText(DownloadDir() + "b.uu"), b);
  EXPECT_EQ(ReadFileText(DownloadDir() + "c.bin"), c);
  EXPECT_EQ(ReadFileText(DownloadDir() + "d.txt"), "caf\xC3\xA9 au lait");
}

// An article with nothing encoded is left in the spool and no file is written.
TEST_F(BinaryExtractionTest, AnArticleWithoutEncodedDataStays) {
  Arrive("just text", 70, {"hello", "-- ", "signature"});
  EXPECT_TRUE(fs::exists(Article(70)));
  EXPECT_TRUE(Listing().empty());
}

}  // namespace
