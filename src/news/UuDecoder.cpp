/*
 * Decodes single uuencoded or xxencoded lines through two 256-entry lookup tables built at compile
 * time, in which -1 marks a character outside the alphabet.
 */
#include "news/UuDecoder.h"

#include <array>

namespace {

using TTableBytes = std::array<int8_t, 256>;

constexpr TTableBytes MakeTable(bool xx) {
  TTableBytes t{};
  for (auto& v : t) v = -1;
  if (xx) {
    const char* alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  } else {
    // Characters 32 through 96 give their distance from a blank, masked to six bits, so both a
    // blank and "`" read as zero.
    for (int c = 32; c <= 96; ++c) t[c] = static_cast<int8_t>((c - 32) & 63);
  }
  return t;
}

constexpr TTableBytes kUu = MakeTable(false);
constexpr TTableBytes kXx = MakeTable(true);

}  // namespace

bool TUuDecoder::DecodeLine(std::string_view line, TTable table, std::string& out) {
  const TTableBytes& t = table == TTable::Xx ? kXx : kUu;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return true;
  // The first character's value is the byte count; the bytes are built in a local string, so a bad
  // character returns false with out untouched.
  const int count = t[static_cast<uint8_t>(line[0])];
  if (count < 0) return false;
  // Four characters per started group of three bytes: a count of 5 needs 8 characters, which
  // decode to 6 bytes, and the resize below keeps 5.
  const size_t needed = (static_cast<size_t>(count) + 2) / 3 * 4;
  // Cut blanks stand for zeros (in xxencode "+" is zero; a cut blank still means zero bits).
  auto value = [&](size_t i) -> int {
    // Positions past the line's end read as zero.
    if (1 + i >= line.size()) return 0;
    const uint8_t c = static_cast<uint8_t>(line[1 + i]);
    return table == TTable::Uu || c != ' ' ? t[c] : 0;
  };
  std::string bytes;
  bytes.reserve(needed / 4 * 3);
  for (size_t i = 0; i < needed; i += 4) {
    const int a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
    if ((a | b | c | d) < 0) return false;
    bytes += static_cast<char>((a << 2) | (b >> 4));
    bytes += static_cast<char>(((b & 15) << 4) | (c >> 2));
    bytes += static_cast<char>(((c & 3) << 6) | d);
  }
  bytes.resize(static_cast<size_t>(count));
  out += bytes;
  return true;
}
