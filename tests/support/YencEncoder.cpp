/*
 * Encodes test data as yEnc: YencLines maps and escapes bytes into lines, YencBody joins them with
 * CRLF, and YencArticle adds the ybegin, ypart and yend lines with CRC32 values from zlib.
 * DotStuffed then joins lines for the wire, doubling a leading dot.
 */
#include "support/YencEncoder.h"

#include <zlib.h>

#include <cstdio>

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

uint32_t Crc(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace

std::vector<std::string> YencLines(std::string_view data, size_t lineLength, bool escapeDots) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < data.size(); ++i) {
    // Adds 42 modulo 256, e.g. byte 214 wraps to 0, which is then escaped.
    const auto c = static_cast<uint8_t>(static_cast<uint8_t>(data[i]) + 42);
    // Edge positions are a line's first column, its last column and the data's last byte; tab and
    // space are escaped only there.
    const bool edge = line.empty() || line.size() + 1 >= lineLength || i + 1 == data.size();
    const bool critical = c == 0 || c == '\n' || c == '\r' || c == '=' ||
                          (edge && (c == '\t' || c == ' ')) ||
                          (escapeDots && line.empty() && c == '.');
    if (critical) {
      line += '=';
      // The escaped byte is shifted by 64 modulo 256, e.g. '=' (61) becomes "=}".
      line += static_cast<char>(c + 64);
    } else {
      line += static_cast<char>(c);
    }
    // An escape pair can reach lineLength or one past it, and the line breaks right after it.
    if (line.size() >= lineLength) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string YencBody(std::string_view data, size_t lineLength) {
  std::string body;
  for (const std::string& line : YencLines(data, lineLength)) body += line + "\r\n";
  return body;
}

std::vector<std::string> YencArticle(const std::string& name, std::string_view whole, int part,
                                     int total, uint64_t begin, uint64_t end, size_t lineLength,
                                     bool escapeDots) {
  // begin is zero-based and end exclusive; the ypart line reports them one-based and inclusive,
  // e.g. 0 and 100 give "begin=1 end=100".
  const std::string_view data = whole.substr(begin, end - begin);
  std::vector<std::string> lines;
  const std::string size = std::to_string(whole.size());
  // Part 0 makes a single-part article: no ypart line and no pcrc32.
  if (part == 0) {
    lines.push_back("=ybegin line=" + std::to_string(lineLength) + " size=" + size +
                    " name=" + name);
  } else {
    lines.push_back("=ybegin part=" + std::to_string(part) + " total=" + std::to_string(total) +
                    " line=" + std::to_string(lineLength) + " size=" + size + " name=" + name);
    lines.push_back("=ypart begin=" + std::to_string(begin + 1) + " end=" + std::to_string(end));
  }
  for (std::string& line : YencLines(data, lineLength, escapeDots))
    lines.push_back(std::move(line));
  std::string trailer = "=yend size=" + std::to_string(data.size());
  if (part != 0) trailer += " part=" + std::to_string(part) + " pcrc32=" + Hex(Crc(data));
  // The crc32 covers the whole data whatever part this is.
  trailer += " crc32=" + Hex(Crc(whole));
  lines.push_back(trailer);
  return lines;
}

std::string DotStuffed(const std::vector<std::string>& lines) {
  std::string wire;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '.') wire += '.';
    wire += line + "\r\n";
  }
  return wire;
}
