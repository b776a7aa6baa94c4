/*
 * Decodes the MIME encodings of mail text. DecodeHeaderWords scans a header for encoded words.
 * EncodedWord parses each one, and DecodeWord turns its text into bytes by base64 or Q decoding
 * before ToUtf8 converts the Latin-1 family. DecodeQuotedPrintable handles body text on its own
 * and shares only HexValue with the header path.
 */
#include "mail/MimeText.h"

#include "core/StrUtils.h"
#include "net/Base64.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ISO-8859-15 and Windows-1252 are treated as Latin-1, so ToUtf8 maps each of their bytes to the
// code point of the same value.
bool Latin1(std::string_view charset) {
  const std::string name = LowerCase(charset);
  return name == "iso-8859-1" || name == "latin1" || name == "iso-8859-15" ||
         name == "windows-1252";
}

// One encoded word's text: B is base64, Q quoted-printable with "_" for a blank.
std::string DecodeWord(std::string_view charset, char encoding, std::string_view text) {
  std::string bytes;
  if (encoding == 'B' || encoding == 'b') {
    bytes = Base64Decode(text);
  } else {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '_') {
        bytes += ' ';
      } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                 HexValue(text[i + 2]) >= 0) {
        // Example: "=E9" gives 14 * 16 + 9 = 233, and i skips both digits; an "=" without two hex
        // digits after it is copied as it stands.
        bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
      } else {
        bytes += text[i];
      }
    }
  }
  return ToUtf8(bytes, charset);
}

// The encoded word at the start of text: its length, 0 when there is none.
size_t EncodedWord(std::string_view text, std::string& decoded) {
  if (text.substr(0, 2) != "=?") return 0;
  const size_t q1 = text.find('?', 2);
  // Requires "=?charset?X?": the encoding letter follows the first "?" after the charset, and a
  // third "?" follows that letter.
  if (q1 == std::string_view::npos || q1 + 2 >= text.size() || text[q1 + 2] != '?') return 0;
  const size_t end = text.find("?=", q1 + 3);
  if (end == std::string_view::npos) return 0;
  std::string_view charset = text.substr(2, q1 - 2);
  // Example: "utf-8*en" becomes "utf-8"; a charset without "*" is kept whole.
  charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
  const char encoding = text[q1 + 1];
  if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') return 0;
  decoded = DecodeWord(charset, encoding, text.substr(q1 + 3, end - q1 - 3));
  // The length runs through the closing "?=", so the caller resumes right after the word.
  return end + 2;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
  // Other charsets, UTF-8 among them, come back as the same bytes.
  if (!Latin1(charset)) return std::string(bytes);
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // Example: 0xE9 becomes 0xC3 0xA9, because 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    // A soft line break: "=" then blanks up to the line end.
    size_t j = i + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    // CRLF is consumed as one break; setting i to j lets the loop's ++i step past it, so the break
    // leaves nothing in the output.
    if (j < text.size() && (text[j] == '\r' || text[j] == '\n')) {
      if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
      i = j;
      continue;
    }
    // An "=" that only blanks follow up to the end of the text ends the output, and neither the
    // "=" nor the blanks are copied.
    if (j == text.size()) break;
    // Blanks after the "=" make the hex test fail, so such an "=" is kept literally.
    if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += '=';
    }
  }
  return out;
}

// Blanks after an encoded word are held in pendingBlanks. Another encoded word discards them, and
// any other character first flushes them. Example: "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab", but
// "=?utf-8?Q?a?= x" gives "a x".
std::string DecodeHeaderWords(std::string_view text) {
  std::string out;
  std::string pendingBlanks;
  bool afterWord = false;
  for (size_t i = 0; i < text.size();) {
    std::string decoded;
    // A word is tried at every position, so one is also decoded when text touches it directly, as
    // in "x=?utf-8?Q?a?=".
    if (const size_t length = EncodedWord(text.substr(i), decoded)) {
      out += decoded;
      pendingBlanks.clear();
      afterWord = true;
      i += length;
      continue;
    }
    if (text[i] == ' ' || text[i] == '\t') {
      if (afterWord) {
        pendingBlanks += text[i];
      } else {
        out += text[i];
      }
      ++i;
      continue;
    }
    out += pendingBlanks;
    pendingBlanks.clear();
    afterWord = false;
    out += text[i++];
  }
  // Blanks after the last encoded word are kept.
  return out + pendingBlanks;
}
