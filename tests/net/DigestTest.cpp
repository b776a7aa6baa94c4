/*
 * Checks TMd5 and the Base64 helpers against known test vectors and against themselves. Digests
 * must match whether input is given whole or in pieces of any size. Base64 must round-trip every
 * byte value, skip noise when decoding and wrap encoded lines with CRLF.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "net/Base64.h"
#include "net/Md5.h"

namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

// Turns a 16-byte digest into 32 lower-case hex digits, high nibble first, to compare with the
// expected strings.
std::string ToHex(const std::array<uint8_t, 16>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0f];
  }
  return hex;
}

TEST(Md5Test, Rfc1321Suite) {
  const std::vector<TextCase> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(TMd5::HexDigest(c.input), c.expected) << c.input;
}

// Lengths around the 56-byte padding limit and the 64-byte block, fed whole and cut at every
// position, so buffered tails and the extra padding block are both exercised.
TEST(Md5Test, BlockBoundariesAndSplitUpdates) {
  const std::vector<std::pair<size_t, std::string>> cases = {
      {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"}, {128, "e510683b3f5ffe4093d021808bc6ff70"},
  };
  for (const auto& [length, expected] : cases) {
    const std::string data(length, 'a');
    EXPECT_EQ(TMd5::HexDigest(data), expected) << length;
    // cut runs from 0 to length inclusive, so either Update may be empty; each cut uses a fresh
    // TMd5.
    for (size_t cut = 0; cut <= length; ++cut) {
      TMd5 md5;
      md5.Update(data.data(), cut);
      md5.Update(data.data() + cut, length - cut);
      EXPECT_EQ(ToHex(md5.Final()), expected) << length << " cut at " << cut;
    }
  }
}

TEST(Md5Test, OneMegabyteInUnevenChunks) {
  std::string data(1 << 20, '\0');
  // A pattern that repeats every 251 bytes, out of step with the 64-byte block, so no two blocks
  // in a row are alike.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 31 + 7) % 251);
  const std::string expected = "135194bb26b3ecdb6693b6610b5f81cd";  // from md5sum

  EXPECT_EQ(TMd5::HexDigest(data), expected);

  TMd5 md5;
  // Chunk sizes straddle the block and padding limits, with single bytes and a large read among
  // them. The cycle repeats until the data runs out, and the last chunk is clipped to what is
  // left.
  const std::vector<size_t> chunks = {55, 56, 63, 64, 65, 1, 4096, 7};
  size_t pos = 0;
  for (size_t i = 0; pos < data.size(); ++i) {
    const size_t n = std::min(chunks[i % chunks.size()], data.size() - pos);
    md5.Update(data.data() + pos, n);
    pos += n;
  }
  EXPECT_EQ(ToHex(md5.Final()), expected);
}

TEST(Base64Test, Rfc4648Vectors) {
  const std::vector<TextCase> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"user:secret", "dXNlcjpzZWNyZXQ="},
  };
  // Each vector is checked in both directions.
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.input), c.expected) << c.input;
    EXPECT_EQ(Base64Decode(c.expected), c.input) << c.expected;
  }
}

TEST(Base64Test, RoundTripsAllByteValues) {
  std::string data;
  for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  // Three offsets so each byte value lands in every position of a 3-byte group.
  for (size_t start = 0; start < 3; ++start) {
    const std::string part = data.substr(start);
    EXPECT_EQ(Base64Decode(Base64Encode(part)), part) << start;
  }
}

TEST(Base64Test, DecodeIsTolerant) {
  // Line breaks, tabs, blanks and other characters outside the alphabet are skipped. Decoding
  // stops at the first padding, and missing padding is accepted.
  const std::vector<TextCase> cases = {
      {"Zm9v\r\nYmFy", "foobar"}, {"  Zm9v\tYm\nFy \r\n", "foobar"},
      {"Zm9v!Ym*Fy", "foobar"},  // outside the alphabet
      {"Zm8=Zm9v", "fo"},        // nothing after the padding counts
      {"Zm9vYg", "foob"},        // padding left off
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.input), c.expected) << c.input;
}

TEST(Base64Test, EncodeLinesWrapsWithCrlf) {
  const std::string data(200, 'x');
  const std::string flat = Base64Encode(data);
  // The default width is 76 characters. 200 bytes encode to 268 characters: three full lines and
  // one of 40.
  const std::string wrapped = Base64EncodeLines(data);

  std::vector<std::string> lines;
  // Splits on CRLF; the last substr with npos takes the rest, so a trailing CRLF would show up as
  // an empty last line, which the checks below do not allow.
  for (size_t pos = 0;;) {
    const size_t end = wrapped.find("\r\n", pos);
    lines.push_back(wrapped.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].size(), 76u) << i;
    } else {
      EXPECT_FALSE(lines[i].empty());
      EXPECT_LE(lines[i].size(), 76u);
    }
    joined += lines[i];
  }
  EXPECT_EQ(joined, flat);
  // The decoder skips the line breaks, so the wrapped text decodes unchanged.
  EXPECT_EQ(Base64Decode(wrapped), data);

  // The second argument sets the width; no CRLF follows the last line, and empty input gives empty
  // output.
  EXPECT_EQ(Base64EncodeLines("foobar", 4), "Zm9v\r\nYmFy");
  EXPECT_EQ(Base64EncodeLines(""), "");
}

}  // namespace
