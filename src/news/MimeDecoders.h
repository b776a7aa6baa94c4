#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Base64 over lines: four characters make three bytes wherever the lines break; characters
// outside the alphabet are skipped and "=" ends the data.
class TBase64Stream {
 public:
  void Add(std::string_view line, std::string& out);

 private:
  uint32_t bits_ = 0;
  int count_ = 0;
  bool ended_ = false;
};

// Quoted-printable over lines (RFC 2045): "=XX" is a byte, a line ending in "=" joins the next,
// blanks at a line's end are dropped, other line ends are "\n". The line end before the part's
// boundary belongs to the boundary, so a break is written only when another line follows.
class TQuotedPrintableStream {
 public:
  void Add(std::string_view line, std::string& out);

 private:
  bool breakPending_ = false;
};
