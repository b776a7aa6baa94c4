/*
 * Feeds yEnc article text into a TYencSegment, either whole or in pieces, and then calls Finish.
 * Finish returns an empty string when the part decoded and passed its checks, and an error text
 * otherwise. After a good Finish, the segment reports the file name, the whole file size, the
 * part's offset and the decoded bytes through Data and Size.
 */
#include "news/YencSegment.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Bytes.h"
#include "support/YencEncoder.h"

namespace {

// Copies the decoded bytes into a string so they compare directly with the bytes the article was
// built from.
std::string Decoded(const TYencSegment& segment) {
  return std::string(reinterpret_cast<const char*>(segment.Data()), segment.Size());
}

TEST(YencSegment, DecodesAPartFedInPiecesEndingAnywhere) {
  const std::string whole = RandomBytes(20000, 7);
  // Dots left unescaped: lines that start with "." arrive dot-stuffed.
  const std::string wire = "a note before the data\r\n" +
                           DotStuffed(YencArticle("a b.bin", whole, 2, 3, 5000, 15000, 128, false));
  // Piece sizes range from one byte up to the whole text, so feed boundaries fall inside escapes,
  // line ends and header lines.
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}, wire.size()}) {
    SCOPED_TRACE(piece);
    TYencSegment segment;
    for (size_t at = 0; at < wire.size(); at += piece)
      segment.Feed(wire.data() + at, std::min(piece, wire.size() - at));
    EXPECT_EQ(segment.Finish(), "");
    EXPECT_EQ(segment.Name(), "a b.bin");
    EXPECT_EQ(segment.FileSize(), 20000);
    EXPECT_EQ(segment.Offset(), 5000);
    // The part begins at byte 5000 of the file and ends before 15000, which is 10000 bytes, hence
    // substr(5000, 10000).
    EXPECT_EQ(Decoded(segment), whole.substr(5000, 10000));
  }
}

TEST(YencSegment, ASinglePartChecksTheFileCrc) {
  const std::string whole = RandomBytes(3000, 8);
  const std::string wire = DotStuffed(YencArticle("s.bin", whole, 0, 1, 0, 3000));
  TYencSegment segment;
  segment.Feed(wire.data(), wire.size());
  EXPECT_EQ(segment.Finish(), "");
  EXPECT_EQ(segment.Offset(), 0);
  EXPECT_EQ(Decoded(segment), whole);
}

TEST(YencSegment, RefusesPartsThatDoNotCheck) {
  const std::string whole = RandomBytes(4000, 9);
  std::vector<std::string> lines = YencArticle("f.bin", whole, 1, 2, 0, 2000);
  const auto wire = [&](std::vector<std::string> edited) { return DotStuffed(edited); };
  std::vector<std::string> corrupt = lines;
  // Changes one character of the fourth line, always to a different letter, so that the part can
  // no longer check.
  corrupt[3][10] = corrupt[3][10] == 'a' ? 'b' : 'a';
  std::vector<std::string> cut(lines.begin(), lines.end() - 1);
  std::vector<std::string> noPart = lines;
  // Drops the second line, which the case list below names as the =ypart line.
  noPart.erase(noPart.begin() + 1);
  std::vector<std::string> shortPart = lines;
  shortPart.erase(shortPart.begin() + 4);
  const std::pair<const char*, std::string> cases[] = {
      {"a changed byte", wire(corrupt)},   {"cut off before =yend", wire(cut)},
      {"no =ypart", wire(noPart)},         {"a line missing", wire(shortPart)},
      {"no yEnc at all", "just text\r\n"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    TYencSegment segment;
    segment.Feed(text.data(), text.size());
    // Any non-empty error text counts as a refusal; the wording is not checked.
    EXPECT_NE(segment.Finish(), "");
  }
}

}  // namespace
