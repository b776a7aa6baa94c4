/*
 * Checks the uuencode and xxencode line decoders with their tables, and the base64 and
 * quoted-printable streams that carry state from one added line to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/MimeDecoders.h"
#include "news/UuDecoder.h"

namespace {

TEST(TextDecodersTest, UuAndXxLines) {
  using TTable = TUuDecoder::TTable;
  // The first character gives the byte count ('#' is 3, '!' is 1). Trailing blanks are ignored,
  // and a character outside the table fails the line with nothing written.
  const struct {
    const char* line;
    TTable table;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"#0V%T", TTable::Uu, true, "Cat"},
      {"#0V%T   ", TTable::Uu, true, "Cat"},
      {"1Eq3o", TTable::Xx, true, "Cat"},
      {"!````", TTable::Uu, true, std::string(1, '\0')},
      // Blanks a transport cut from the end stand for zeros.
      {"!", TTable::Uu, true, std::string(1, '\0')},
      {"\"0V$", TTable::Uu, true, "Ca"},
      {"", TTable::Uu, true, ""},
      {"#0V%~", TTable::Uu, false, ""},
      {"1Eq3!", TTable::Xx, false, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(TUuDecoder::DecodeLine(c.line, c.table, out), c.ok) << c.line;
    EXPECT_EQ(out, c.bytes) << c.line;
  }
}

TEST(TextDecodersTest, Base64AcrossLines) {
  // Partial groups carry across lines and foreign characters are skipped; once padding ends the
  // data, later lines add nothing.
  const struct {
    std::vector<std::string> lines;
    std::string bytes;
  } cases[] = {
      {{"SGVsbG8="}, "Hello"},
      {{"SGV", "sbG8", "gd29y", "bGQ="}, "Hello world"},
      {{"SGVsbG8gd29ybGQh  ", "  "}, "Hello world!"},
      {{"YQ==", "YWJj"}, "a"},
      {{"Y*W-J\tj"}, "abc"},
  };
  for (const auto& c : cases) {
    TBase64Stream stream;
    std::string out;
    for (const std::string& line : c.lines) stream.Add(line, out);
    EXPECT_EQ(out, c.bytes) << c.lines.front();
  }
}

TEST(TextDecodersTest, QuotedPrintableAcrossLines) {
  // A line end is written only before a following line, and not after a soft break. Trailing
  // blanks are dropped, and an invalid escape such as '=ZZ' stays as text.
  const struct {
    std::vector<std::string> lines;
    std::string bytes;
  } cases[] = {
      {{"a=3Db", "c"}, "a=b\nc"},
      {{"soft=", "break"}, "softbreak"},
      {{"trailing   \t", "x"}, "trailing\nx"},
      {{"caf=C3=A9=", ""}, "caf\xC3\xA9"},
      {{"bad =ZZ escape"}, "bad =ZZ escape"},
      {{"end ="}, "end "},
  };
  for (const auto& c : cases) {
    TQuotedPrintableStream stream;
    std::string out;
    for (const std::string& line : c.lines) stream.Add(line, out);
    EXPECT_EQ(out, c.bytes) << c.lines.front();
  }
}

}  // namespace
