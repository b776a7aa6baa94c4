/*
 * Tests the yEnc decoder on each instruction path the machine supports, and the CRC-32 routines.
 * Decoding is checked against encoded data, against the scalar path on tricky input cut at every
 * position, and on dot-stuffed lines in raw mode. CRC-32 is compared with zlib across lengths and
 * alignments, and combined from pieces.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "news/Crc32.h"
#include "news/YencDecoder.h"
#include "support/YencEncoder.h"

namespace {

using TPath = TyEnc::TPath;
constexpr TPath kPaths[] = {TPath::Scalar, TPath::Sse2, TPath::Avx2, TPath::Avx512};

// A fixed seed gives the same bytes on every run, so a failure repeats.
std::string Random(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

struct TResult {
  std::string out;
  TyEnc::TState state;
};

// Decoded in pieces cut at `cuts`, the state carried from one to the next.
TResult Decode(const std::string& in, TPath path, bool raw, const std::vector<size_t>& cuts = {},
               TyEnc::TState state = {}) {
  // The output is sized to the input, which this helper takes as an upper bound; each call's
  // return value advances the write position.
  std::string out(in.size(), '\0');
  size_t written = 0, from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(in.size());
  for (size_t end : ends) {
    written += TyEnc::Decode(in.data() + from, end - from,
                             reinterpret_cast<uint8_t*>(out.data()) + written, state, raw, path);
    from = end;
  }
  out.resize(written);
  return {out, state};
}

TEST(YencDecoderTest, EveryPathDecodesWhatWasEncoded) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Line length 1 puts a line end after every encoded byte, while the 100 KB case stays one line.
  const struct {
    const char* what;
    std::string data;
    size_t line;
  } cases[] = {
      {"all 256 byte values", all + all + all, 128},
      {"lines of one byte", all, 1},
      {"one line of 100 KB", Random(100 * 1024, 1), 200 * 1024},
      {"random, lines of 128", Random(300000, 2), 128},
      {"random, odd lines", Random(70001, 3), 61},
      {"empty", "", 128},
  };
  for (const auto& c : cases) {
    const std::string body = YencBody(c.data, c.line);
    for (TPath path : kPaths) {
      if (!TyEnc::Supported(path)) continue;
      EXPECT_EQ(Decode(body, path, false).out, c.data) << c.what << " " << TyEnc::Name(path);
    }
  }
}

TEST(YencDecoderTest, PathsAgreeOnTrickyInputAndEveryCut) {
  const struct {
    const char* what;
    std::string in;
    bool raw;
  } cases[] = {
      {"= before CR LF escapes the next line's first byte", "abc=\r\nd" + std::string(70, 'x'),
       false},
      {"== escapes once", std::string(40, 'q') + "==A" + std::string(40, 'q'), false},
      {".. at a line start in raw mode", "x\r\n..y\r\n.z" + std::string(90, 'k') + "\r\n..", true},
      {".. kept when not raw", "x\r\n..y" + std::string(90, 'k'), false},
      {"empty lines", std::string(33, 'a') + "\r\n\r\n\r\n." + std::string(70, 'b'), true},
      {"lone CR and LF",
       std::string(20, 'a') + "\r" + std::string(40, 'b') + "\n.c" + std::string(50, 'd'), true},
      {"= at the very end", std::string(63, 'e') + "=", false},
      {"escapes at block edges",
       std::string(15, 'a') + "=J" + std::string(14, 'b') + "=M" + std::string(29, 'c') + "=}" +
           std::string(62, 'd') + "=@",
       false},
  };
  for (const auto& c : cases) {
    const TResult whole = Decode(c.in, TPath::Scalar, c.raw);
    for (TPath path : kPaths) {
      if (!TyEnc::Supported(path)) continue;
      // Cuts at 0 and at the size leave one piece empty; each path must match the scalar output
      // and end state.
      for (size_t cut = 0; cut <= c.in.size(); ++cut) {
        const TResult split = Decode(c.in, path, c.raw, {cut});
        ASSERT_EQ(split.out, whole.out) << c.what << " " << TyEnc::Name(path) << " cut " << cut;
        ASSERT_EQ(split.state, whole.state) << c.what << " " << TyEnc::Name(path);
      }
    }
  }
  // The reference values of the cases above.
  EXPECT_EQ(Decode("=\r\nt", TPath::Scalar, false).out, std::string(1, '\n'));
  // yEnc subtracts 42 from each byte, and 64 more after '='. In '=\r\nt' the escape reaches past
  // the line end, so 't' (116) gives 116 - 64 - 42 = 10. In raw mode '..' and '.k' each lose one
  // leading dot.
  const std::string dotK = {'.' - 42, 'k' - 42};
  EXPECT_EQ(Decode("..\r\n.k", TPath::Scalar, true).out, dotK);
}

TEST(YencDecoderTest, RawModeUndoesDotStuffingOfPostedLines) {
  const std::string data = Random(50000, 4);
  std::string stuffed;
  for (const std::string& line : YencLines(data, 128)) {
    // A line starting with '.' gets a second dot, as posting does, and raw mode must remove it.
    stuffed += (line[0] == '.' ? "." : "") + line + "\r\n";
  }
  for (TPath path : kPaths) {
    if (!TyEnc::Supported(path)) continue;
    // Cut where a line begins with the stuffing dot and between CR and LF.
    const size_t dot = stuffed.find("\r\n..");
    const std::vector<size_t> cuts =
        dot == std::string::npos ? std::vector<size_t>{} : std::vector<size_t>{dot + 1, dot + 2};
    EXPECT_EQ(Decode(stuffed, path, true, cuts).out, data) << TyEnc::Name(path);
  }
}

TEST(Crc32Test, MatchesZlibAtEveryLengthAndAlignment) {
  const std::string data = Random(4096 + 16, 5);
  // Offsets 1, 3 and 7 put the data off word alignment, and both Update and UpdateTable must match
  // zlib at every length.
  for (size_t offset : {0, 1, 3, 7}) {
    for (size_t length = 0; length + offset <= 4096; ++length) {
      const auto* at = reinterpret_cast<const Bytef*>(data.data() + offset);
      const auto expected = static_cast<uint32_t>(crc32(0, at, static_cast<uInt>(length)));
      ASSERT_EQ(TCrc32::Update(0, at, length), expected) << offset << "+" << length;
      ASSERT_EQ(TCrc32::UpdateTable(0, at, length), expected) << offset << "+" << length;
    }
  }
  // Continued over a second piece.
  const uint32_t first = TCrc32::Update(0, data.data(), 1000);
  // Feeding the first CRC back in continues it, so 1000 then 3000 bytes equal the CRC of all 4000.
  EXPECT_EQ(TCrc32::Update(first, data.data() + 1000, 3000), TCrc32::Of(data.substr(0, 4000)));
}

TEST(Crc32Test, CombinesTheCrcsOfPieces) {
  const std::string data = Random(200000, 6);
  for (size_t cut : {0, 1, 64, 12345, 199999, 200000}) {
    const uint32_t a = TCrc32::Of(std::string_view(data).substr(0, cut));
    const uint32_t b = TCrc32::Of(std::string_view(data).substr(cut));
    // Combine takes the second piece's length; cuts at 0 and 200000 leave one piece empty.
    EXPECT_EQ(TCrc32::Combine(a, b, data.size() - cut), TCrc32::Of(data)) << cut;
  }
}

}  // namespace
