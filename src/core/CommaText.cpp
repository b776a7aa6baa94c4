/*
 * Splits comma text into entries: a quoted entry keeps blanks and commas and turns a doubled quote
 * into one, while an unquoted entry ends at a comma or blank, so blanks alone also separate
 * entries.
 */
#include "core/CommaText.h"

namespace {

// NUL counts as text, never as a blank.
bool Blank(char c) {
  return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::vector<std::string> ReadCommaText(std::string_view text) {
  std::vector<std::string> entries;
  size_t i = 0;
  const size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && Blank(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string entry;
    if (text[i] == '"') {
      for (++i; i < n; ++i) {
        if (text[i] != '"') {
          entry.push_back(text[i]);
        } else if (i + 1 < n && text[i + 1] == '"') {
          entry.push_back('"');
          ++i;
        } else {
          ++i;
          // A quote that is never closed takes the rest of the text.
          break;
        }
      }
    } else {
      while (i < n && !Blank(text[i]) && text[i] != ',') entry.push_back(text[i++]);
    }
    entries.push_back(std::move(entry));
    skipBlanks();
    if (i < n && text[i] == ',') {
      ++i;
      // A trailing comma adds an empty last entry: `"x""y", z,` gives x"y, z and "".
      if (i == n) entries.emplace_back();
      skipBlanks();
    }
  }
  return entries;
}
