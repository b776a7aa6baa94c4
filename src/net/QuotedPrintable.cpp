#include "net/QuotedPrintable.h"

namespace {

constexpr size_t kMaxLine = 76;

bool Literal(unsigned char c) {
  return (c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t';
}

}  // namespace

std::string QuotedPrintableEncode(std::string_view data) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() + data.size() / 8);
  size_t lineLength = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      out += "\r\n";
      lineLength = 0;
      ++i;
      continue;
    }
    // A blank is kept only where no line break follows it (readers strip trailing blanks).
    const bool beforeBreak =
        i + 1 == data.size() || (data[i + 1] == '\r' && i + 2 < data.size() && data[i + 2] == '\n');
    const bool literal = Literal(c) && !((c == ' ' || c == '\t') && beforeBreak);
    const size_t width = literal ? 1 : 3;
    // Room for the soft break's "=" at the end of the line.
    if (lineLength + width > kMaxLine - 1) {
      out += "=\r\n";
      lineLength = 0;
    }
    if (literal) {
      out += static_cast<char>(c);
    } else {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    lineLength += width;
  }
  return out;
}
