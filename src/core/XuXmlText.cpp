/*
 * Converts between element text and values: integers, booleans, and the escaping of a small set of
 * bytes as numeric references, together with their decoding. TextToBool and TextToInt64 both read
 * integers as an optional sign followed by digits. BoolToText writes "-1" and "0", which
 * TextToBool reads back as true and false.
 */
#include <charconv>

#include "core/XuXml.h"

namespace xuxml {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only the text is lowered, so the word must be given in lower case. A prefix of the word, or a
// longer text, does not match.
bool SameWord(const std::string& text, const char* word) {
  size_t i = 0;
  for (; word[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return i == text.size();
}

// Optional sign and at least one digit, nothing else.
bool IsInteger(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

bool IsKeptCode(unsigned code) {
  return code <= 100 || code == 232 || code == 233;
}

}  // namespace

bool TextToBool(const std::string& text) {
  // Any nonzero digit makes it true: "-1" and "007" are true, while "0" and "-0" are false.
  if (IsInteger(text)) return text.find_first_of("123456789") != std::string::npos;
  if (SameWord(text, "true")) return true;
  if (SameWord(text, "false")) return false;
  throw EXuXmlConvert(text);
}

int64_t TextToInt64(const std::string& text) {
  if (!IsInteger(text)) return -1;
  // A leading "+" is skipped because std::from_chars accepts none, and a "-" stays for it to read.
  // A value outside int64_t gives -1, as any non-integer does.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return -1;
  return value;
}

std::string BoolToText(bool value) {
  return value ? "-1" : "0";
}

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    switch (code) {
      case 34:
      case 38:
      case 39:
      case 60:
      case 62:
      case 232:
      case 233:
        out += "&#" + std::to_string(code) + ";";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Decode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    // Example: "&#60;" has the digits 60 and a closing ";", so byte 60 is written. "&#300;" is
    // dropped because 300 is not a kept code. A "&" with no ";" right after its digits or letters
    // is copied as it stands.
    bool numeric = i + 1 < text.size() && text[i + 1] == '#';
    size_t start = i + (numeric ? 2 : 1);
    size_t end = start;
    while (end < text.size() && (numeric ? IsDigit(text[end]) : IsLetter(text[end]))) ++end;
    if (end == start || end >= text.size() || text[end] != ';') {
      out += text[i++];
      continue;
    }
    if (numeric) {
      // Past 999 the code is out of range whatever follows; stopping there avoids overflow.
      unsigned code = 0;
      for (size_t k = start; k < end && code < 1000; ++k) code = code * 10 + (text[k] - '0');
      if (IsKeptCode(code)) out += static_cast<char>(code);
    } else {
      std::string name = text.substr(start, end - start);
      if (SameWord(name, "lt")) {
        out += '<';
      } else if (SameWord(name, "gt")) {
        out += '>';
      } else {
        out.append(text, i, end + 1 - i);  // unknown names stay as written
      }
    }
    i = end + 1;
  }
  return out;
}

}  // namespace xuxml
