#pragma once

#include <string>
#include <string_view>

// uudecode and its xxencode variant: each line starts with its byte count, then four characters
// for three bytes. Blanks a transport cut from a line's end read as the zeros they stood for.
class TUuDecoder {
 public:
  enum class TTable { Uu, Xx };

  // Appends the line's bytes to out; false (nothing appended) when a character is outside the
  // table.
  static bool DecodeLine(std::string_view line, TTable table, std::string& out);
};
