/*
 * Decodes base64 and quoted-printable bodies one line at a time. Between calls, each stream keeps
 * what a line left unfinished: base64 its partial bits and whether "=" was seen, quoted-printable
 * whether a line break is still owed.
 */
#include "news/MimeDecoders.h"

#include <array>

namespace {

constexpr std::array<int8_t, 256> MakeBase64() {
  std::array<int8_t, 256> t{};
  // Every byte outside the alphabet maps to -1, which Add skips.
  for (auto& v : t) v = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  return t;
}

constexpr std::array<int8_t, 256> kBase64 = MakeBase64();

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void TBase64Stream::Add(std::string_view line, std::string& out) {
  for (char c : line) {
    // Once "=" has been seen, this line and every later one add nothing.
    if (ended_) return;
    if (c == '=') {
      ended_ = true;
      break;
    }
    const int v = kBase64[static_cast<uint8_t>(c)];
    if (v < 0) continue;
    bits_ = (bits_ << 6) | static_cast<uint32_t>(v);
    if (++count_ == 4) {
      out += static_cast<char>(bits_ >> 16);
      out += static_cast<char>(bits_ >> 8);
      out += static_cast<char>(bits_);
      bits_ = 0;
      count_ = 0;
    }
  }
  // After padding, 2 or 3 characters remain: the shift fills them to 24 bits, so 2 give one byte
  // and 3 give two. A lone character holds under 8 bits and gives none.
  if (ended_ && count_ > 1) {
    // "xx==" is one byte, "xxx=" two.
    bits_ <<= 6 * (4 - count_);
    out += static_cast<char>(bits_ >> 16);
    if (count_ == 3) out += static_cast<char>(bits_ >> 8);
    count_ = 0;
  }
}

void TQuotedPrintableStream::Add(std::string_view line, std::string& out) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                           line.back() == '\t')) {
    line.remove_suffix(1);
  }
  if (breakPending_) out += '\n';
  breakPending_ = true;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '=') {
      out += line[i];
      continue;
    }
    if (i + 1 == line.size()) {
      breakPending_ = false;  // a soft break
      break;
    }
    // If fewer than two characters follow "=", or one is not a hex digit, the "=" is kept as text:
    // "=3D" gives "=", and "=4" at a line end gives "=4".
    const int hi = i + 2 < line.size() ? Hex(line[i + 1]) : -1;
    const int lo = hi >= 0 ? Hex(line[i + 2]) : -1;
    if (lo < 0) {
      out += '=';  // not an escape: kept as it stands
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
}
