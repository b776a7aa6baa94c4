/*
 * Tests the spool record file, spool path layout and group-list file. Records are appended, read
 * back, rewritten in place and compacted, with cut tails, oversized names and failed compactions
 * covered. Paths keep groups and identifiers apart and turn names into single segments, and
 * group-list records get lower-cased names and clamped counts.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "news/GroupListFile.h"
#include "news/SpoolFile.h"
#include "news/SpoolLayout.h"
#include "support/TempDir.h"

namespace {

// Start point 7, part count 3 and part number 2 are fixed, so each test varies only state, article
// and name.
TSpoolRecord Record(uint8_t state, int32_t article, std::string name) {
  TSpoolRecord record;
  record.State = state;
  record.Article = article;
  record.StartPoint = 7;
  record.PartCount = 3;
  record.PartNumber = 2;
  record.Name = std::move(name);
  return record;
}

TEST(SpoolFileTest, RecordsReadBackAsWritten) {
  // The fixed fields take 19 bytes and the name adds its length, so 'file.bin' gives 19 + 8 = 27.
  const struct {
    std::string name;
    size_t bytes;
  } cases[] = {
      {"", 19},  // an empty name: the fixed fields alone
      {"file.bin", 27},
      {std::string(65535, 'n'), 19 + 65535},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("local.spl");
    TSpoolRecord record = Record(ssFetched, -5, c.name);
    TSpoolFile::Append(path, record);
    EXPECT_EQ(ReadFileText(path).size(), c.bytes);
    const std::vector<TSpoolRecord> read = TSpoolFile::Read(path);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].State, ssFetched);
    EXPECT_EQ(read[0].Article, -5);
    EXPECT_EQ(read[0].StartPoint, 7);
    EXPECT_EQ(read[0].PartCount, 3);
    EXPECT_EQ(read[0].PartNumber, 2);
    EXPECT_EQ(read[0].Name, c.name);
  }
}

TEST(SpoolFileTest, LittleEndianLayout) {
  TempDir dir;
  // The article number's four bytes all differ, so their order in the file shows the byte order.
  TSpoolRecord record = Record(ssInDownload, 0x01020304, "ab");
  TSpoolFile::Append(dir.file("x.spl"), record);
  const std::string expected("\x01\x04\x03\x02\x01\x07\0\0\0\x03\0\0\0\x02\0\0\0\x02\0ab", 21);
  EXPECT_EQ(ReadFileText(dir.file("x.spl")), expected);
}

TEST(SpoolFileTest, AFileEndingInsideARecordReadsWithoutIt) {
  // The record named 'second' takes 19 + 6 = 25 bytes, so every cut leaves it incomplete: 18 stops
  // inside the fixed fields, 19 just before the name, and 20 holds one name byte.
  const size_t cuts[] = {1, 10, 18, 19, 20};  // bytes of the second record present
  for (size_t cut : cuts) {
    TempDir dir;
    const std::string path = dir.file("p.spl");
    TSpoolRecord first = Record(ssSeen, 1, "one");
    TSpoolRecord second = Record(ssSeen, 2, "second");
    TSpoolFile::Append(path, first);
    TSpoolFile::Append(path, second);
    const std::string whole = ReadFileText(path);
    WriteFileText(path, whole.substr(0, first.Length() + cut));
    const std::vector<TSpoolRecord> read = TSpoolFile::Read(path);
    ASSERT_EQ(read.size(), 1u) << cut;
    EXPECT_EQ(read[0].Name, "one");
    // The next record goes where the cut one began, not after its remains.
    TSpoolRecord third = Record(ssSeen, 3, "three");
    TSpoolFile::Append(path, third);
    const std::vector<TSpoolRecord> after = TSpoolFile::Read(path);
    ASSERT_EQ(after.size(), 2u) << cut;
    EXPECT_EQ(after[1].Name, "three");
  }
}

TEST(SpoolFileTest, RewriteInPlaceKeepsTheOthers) {
  TempDir dir;
  const std::string path = dir.file("p.spl");
  std::vector<TSpoolRecord> records = {Record(ssSeen, 1, "a"), Record(ssSeen, 2, "bb"),
                                       Record(ssSeen, 3, "ccc")};
  for (TSpoolRecord& record : records) TSpoolFile::Append(path, record);
  const size_t size = ReadFileText(path).size();
  std::vector<TSpoolRecord> read = TSpoolFile::Read(path);
  read[1].State = ssUsed;
  read[1].PartNumber = 9;
  // The name is unchanged, so the rewritten record keeps its length and the file its size.
  TSpoolFile::Rewrite(path, read[1]);
  EXPECT_EQ(ReadFileText(path).size(), size);
  const std::vector<TSpoolRecord> again = TSpoolFile::Read(path);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].State, ssSeen);
  EXPECT_EQ(again[1].State, ssUsed);
  EXPECT_EQ(again[1].PartNumber, 9);
  EXPECT_EQ(again[2].Name, "ccc");
}

TEST(SpoolFileTest, ANameOver65535BytesIsNotWritten) {
  TempDir dir;
  const std::string path = dir.file("p.spl");
  TSpoolRecord fine = Record(ssSeen, 1, "fine");
  TSpoolFile::Append(path, fine);
  TSpoolRecord huge = Record(ssSeen, 2, std::string(65536, 'x'));
  // 65536 is one byte past the largest name; the append throws and leaves the earlier record as
  // the only one.
  EXPECT_THROW(TSpoolFile::Append(path, huge), std::length_error);
  ASSERT_EQ(TSpoolFile::Read(path).size(), 1u);
}

TEST(SpoolFileTest, CompactionDropsUsedRecords) {
  TempDir dir;
  const std::string path = dir.file("p.spl");
  // Records in state ssUsed are dropped, so of articles 0 to 5 only 1, 3 and 4 remain, in order.
  const uint8_t states[] = {ssUsed, ssSeen, ssUsed, ssFetched, ssInDownload, ssUsed};
  for (int i = 0; i < 6; ++i) {
    TSpoolRecord record = Record(states[i], i, "n" + std::to_string(i));
    TSpoolFile::Append(path, record);
  }
  TSpoolFile::Compact(path);
  std::vector<int32_t> articles;
  for (const TSpoolRecord& record : TSpoolFile::Read(path)) articles.push_back(record.Article);
  EXPECT_EQ(articles, (std::vector<int32_t>{1, 3, 4}));
}

TEST(SpoolFileTest, ACompactionThatCannotWriteItsCopyLeavesTheFileWhole) {
  TempDir dir;
  const std::string path = dir.file("p.spl");
  for (int i = 0; i < 4; ++i) {
    TSpoolRecord record = Record(i % 2 ? ssUsed : ssSeen, i, "name" + std::to_string(i));
    TSpoolFile::Append(path, record);
  }
  const std::string before = ReadFileText(path);
  // The copy cannot grow past 8 bytes: the compaction stops before its rename.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Each record here is 24 bytes (19 plus a 5-byte name), so an 8-byte limit stops the copy at its
  // first record.
  small.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(TSpoolFile::Compact(path), std::system_error);
  // The old limit is restored before the checks, because EXPECT_THROW does not stop the test.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(ReadFileText(path), before);
  EXPECT_EQ(TSpoolFile::Read(path).size(), 4u);
}

TEST(SpoolFileTest, ArticleNumbersPast32BitsDoNotFit) {
  // Article numbers must fit a signed 32-bit value: 2^31 - 1 fits, while 2^31 and -2^31 - 1 do
  // not.
  EXPECT_TRUE(TSpoolFile::Fits(2147483647LL));
  EXPECT_FALSE(TSpoolFile::Fits(2147483648LL));
  EXPECT_FALSE(TSpoolFile::Fits(-2147483649LL));
}

TEST(SpoolLayoutTest, ArticlesOfDifferentGroupsServersAndProjectsNeverShareAFile) {
  const std::string a = TSpoolLayout::ArticlePath("/s/", "0", "1", "alt.a", 100);
  EXPECT_EQ(a, "/s/0/1/alt.a/100");
  // Changing the group or either identifier before it changes the path.
  EXPECT_NE(a, TSpoolLayout::ArticlePath("/s/", "0", "1", "alt.b", 100));
  EXPECT_NE(a, TSpoolLayout::ArticlePath("/s/", "0", "2", "alt.a", 100));
  EXPECT_NE(a, TSpoolLayout::ArticlePath("/s/", "5", "1", "alt.a", 100));
  EXPECT_EQ(TSpoolLayout::LocalSpool("/s/"), "/s/0/local.spl");
}

TEST(SpoolLayoutTest, NamesBecomeOneSafeSegment) {
  // Slashes and line ends become underscores, and a name that is empty or only dots gets a leading
  // underscore, so no segment can climb or vanish from the path.
  const struct {
    std::string name;
    std::string segment;
  } cases[] = {
      {"alt.binaries.x", "alt.binaries.x"},
      {"../../etc", ".._.._etc"},
      {"..", "_.."},
      {".", "_."},
      {"", "_"},
      {"a\nb/c", "a_b_c"},
  };
  for (const auto& c : cases) EXPECT_EQ(TSpoolLayout::Segment(c.name), c.segment) << c.name;
  const std::string longA = TSpoolLayout::Segment(std::string(300, 'a'));
  const std::string longB = TSpoolLayout::Segment(std::string(299, 'a') + "b");
  // Long names are cut to at most 200 bytes, yet two names differing only in their last byte still
  // differ, so the segment depends on the whole name.
  EXPECT_LE(longA.size(), 200u);
  EXPECT_NE(longA, longB);
}

TEST(GroupListFileTest, RecordsTableAndAppend) {
  TempDir dir;
  const std::string path = dir.file("News1.dat");
  // FromListing lower-cases the name and counts high minus low: 100 and 1 give 99, 0 and 1 give 0
  // rather than -1, and 6000000000 is clamped.
  TGroupListFile::Write(path, {TGroupListRecord::FromListing("Alt.Test", 100, 1),
                               TGroupListRecord::FromListing("empty", 0, 1),
                               TGroupListRecord::FromListing("big", 6000000000LL, 1),
                               TGroupListRecord::FromListing(std::string(65536, 'x'), 2, 1)});
  TGroupListFile::Append(path, {TGroupListRecord::FromListing("new.group", 3, 1)});
  const std::vector<TGroupListRecord> read = TGroupListFile::Read(path);
  ASSERT_EQ(read.size(), 4u);  // the name over 65535 bytes is skipped
  EXPECT_EQ(read[0].Name, "alt.test");
  EXPECT_EQ(read[0].Count, 99);
  EXPECT_EQ(read[1].Count, 0);
  EXPECT_EQ(read[2].Count, 2147483647);  // clamped, never wrapped
  EXPECT_EQ(read[3].Name, "new.group");
  EXPECT_EQ(ReadFileText(path).substr(0, 6), std::string("\x63\0\0\0\x08\0", 6));
  // A full list replaces what was there; a cut record reads as absent.
  TGroupListFile::Write(path, {TGroupListRecord::FromListing("only", 2, 1)});
  WriteFileText(path, ReadFileText(path) + std::string("\x01\0\0\0\x09\0abc", 9));
  ASSERT_EQ(TGroupListFile::Read(path).size(), 1u);
}

TEST(GroupListFileTest, PathInTheHomeUnlessAbsolute) {
  // An empty stored name gives News<id>.dat, a relative name is joined to the home with or without
  // its trailing slash, and an absolute one is kept.
  EXPECT_EQ(TGroupListFile::PathFor("/h", "", "3"), "/h/News3.dat");
  EXPECT_EQ(TGroupListFile::PathFor("/h/", "mine.dat", "3"), "/h/mine.dat");
  EXPECT_EQ(TGroupListFile::PathFor("/h", "/lists/a.dat", "3"), "/lists/a.dat");
}

}  // namespace
