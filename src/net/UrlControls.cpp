/*
 * Finds, escapes or refuses the bytes 0x00-0x1F and 0x7F in a URL. All three functions share one
 * test and one escape form, so a refusal shows the byte the way EncodeControlChars would write it.
 */
#include "net/UrlControls.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

std::string Escaped(char c) {
  char text[4];
  // Four bytes hold '%', two uppercase hex digits and the terminator, so a line feed becomes
  // "%0A".
  std::snprintf(text, sizeof text, "%%%02X", static_cast<unsigned char>(c));
  return text;
}

}  // namespace

bool HasControlChar(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControl);
}

std::string EncodeControlChars(std::string_view url) {
  std::string result;
  result.reserve(url.size());
  for (char c : url) {
    if (IsControl(c))
      result += Escaped(c);
    else
      result += c;
  }
  return result;
}

std::string ControlCharRefusal(std::string_view url) {
  const auto found = std::find_if(url.begin(), url.end(), IsControl);
  if (found == url.end()) return {};
  // The position counts from 1, so a line feed as the first byte reads "%0A at position 1".
  return "the URL holds a control character (" + Escaped(*found) + " at position " +
         std::to_string(found - url.begin() + 1) + ")";
}
