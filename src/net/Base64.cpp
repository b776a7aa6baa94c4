/*
 * Encodes and decodes base64 with the standard alphabet. A 256-entry reverse table is built at
 * compile time from the alphabet, and every character outside it maps to -1 so the decoder can
 * skip it. The line-splitting encoder wraps the one-shot encoder's output.
 */
#include "net/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out;
  // Each started group of three bytes yields four characters: 5 bytes reserve (7 / 3) * 4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(data[i])) << 16 | uint32_t(uint8_t(data[i + 1])) << 8 |
                       uint8_t(data[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two characters and "==", two give three characters and "=".
  const size_t rest = data.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t(uint8_t(data[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(data[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64EncodeLines(std::string_view data, size_t lineLength) {
  const std::string encoded = Base64Encode(data);
  if (lineLength == 0) return encoded;
  std::string out;
  // Reserves room for a CRLF after each full line.
  out.reserve(encoded.size() + encoded.size() / lineLength * 2);
  for (size_t pos = 0; pos < encoded.size(); pos += lineLength) {
    if (pos > 0) out += "\r\n";
    out.append(encoded, pos, lineLength);
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;  // pending bits in `bits`
  for (char ch : text) {
    // Everything after the first "=" is ignored, as are fewer than 8 pending bits.
    if (ch == '=') break;
    const int8_t v = kDecode[static_cast<uint8_t>(ch)];
    if (v < 0) continue;
    // High bits shift out of the 32-bit value without harm: count stays below 8 after each byte,
    // so only the low 13 bits are ever read.
    bits = (bits << 6) | uint32_t(v);
    count += 6;
    // Example: "TWE" is 19, 22 and 4. The first 12 bits give 'M' (0x4D) and leave 4, and the next
    // 6 give 'a'; the last 2 bits are dropped.
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}
