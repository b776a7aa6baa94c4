/*
 * Parses the extension's requests into TJsonMessage and writes JSON strings back. Parse first
 * checks that the whole text is UTF-8, then a TReader walks it once with a forward-only byte
 * cursor. Message reads the top-level object, keeps the four known members and hands every other
 * member to Value, which checks and skips it. Every error throws std::invalid_argument naming the
 * byte offset reached. Quote goes the other way, escaping only what a JSON string requires.
 */
#include "ieext/JsonMessage.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

// Deeper nesting than the extension ever sends is refused instead of recursing on.
constexpr int kMaxDepth = 32;

// Holds a reference to the text, so it must not outlive the string it was given.
class TReader {
 public:
  explicit TReader(const std::string& text) : text_(text) {}

  TJsonMessage Message() {
    TJsonMessage message;
    Skip();
    Expect('{');
    Skip();
    if (Peek() == '}') {
      ++at_;
    } else {
      for (;;) {
        Skip();
        const std::string name = String();
        Skip();
        Expect(':');
        Skip();
        // A repeated member overwrites the earlier one. For "filters" or "titles", false or null
        // leaves the flag false, and a non-literal such as 1 fails in Literal.
        if (name == "id") {
          message.Id = Integer();
        } else if (name == "text") {
          message.Text = String();
        } else if (name == "filters") {
          message.Filters = Literal() == "true";
        } else if (name == "titles") {
          message.Titles = Literal() == "true";
        } else {
          // Passes depth 1 because this member already sits one level inside the top object.
          Value(1);
        }
        Skip();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect('}');
        break;
      }
    }
    Skip();
    // Trailing whitespace is allowed, but anything else after the closing brace is refused.
    if (at_ != text_.size()) Fail("text after the object");
    return message;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw std::invalid_argument(why + " at byte " + std::to_string(at_));
  }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("'") + c + "' expected");
    ++at_;
  }
  void Skip() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  // Checks the syntax of any JSON value and discards it. The depth cap turns, say, 40 nested
  // arrays into an error instead of 40 levels of recursion.
  void Value(int depth) {
    if (depth > kMaxDepth) Fail("nested too deeply");
    const char c = Peek();
    if (c == '"') {
      String();
    } else if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++at_;
      Skip();
      if (Peek() == close) {
        ++at_;
        return;
      }
      for (;;) {
        Skip();
        if (c == '{') {
          String();
          Skip();
          Expect(':');
          Skip();
        }
        Value(depth + 1);
        Skip();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect(close);
        return;
      }
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      Number();
    } else {
      Literal();
    }
  }

  std::string Literal() {
    for (const char* word : {"true", "false", "null"}) {
      const std::string w(word);
      if (text_.compare(at_, w.size(), w) == 0) {
        at_ += w.size();
        return w;
      }
    }
    Fail("value expected");
  }

  // Returns the exact text consumed, such as "-12.5e3", so that Integer can inspect its form.
  std::string Number() {
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    auto digits = [&] {
      const size_t from = at_;
      while (Peek() >= '0' && Peek() <= '9') ++at_;
      if (at_ == from) Fail("digit expected");
    };
    digits();
    if (Peek() == '.') {
      ++at_;
      digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      digits();
    }
    return text_.substr(start, at_ - start);
  }

  // "-123456789012345" has 15 digits after the sign and passes, while "1e3" or "1.0" fail even
  // though they are integral. With at most 15 digits, stoll cannot overflow.
  long long Integer() {
    const std::string number = Number();
    const size_t digits = number.size() - (number[0] == '-' ? 1 : 0);
    // Up to 15 digits: what a JavaScript number holds exactly.
    if (number.find_first_of(".eE") != std::string::npos || digits > 15)
      Fail("\"id\" must be an integer of at most 15 digits");
    return std::stoll(number);
  }

  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        Fail("hex digit expected");
      }
      ++at_;
    }
    return value;
  }

  // Callers pass only code points up to 0x10FFFF that are not surrogates, so at most four bytes
  // are written.
  static void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Starts at the opening quote. Raw bytes are copied through unchanged because Parse has already
  // checked that the whole text is UTF-8.
  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) Fail("string not closed");
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash at the very end reads '\0' here and fails as an unknown escape.
      const char e = Peek();
      ++at_;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t code = Hex4();
          if (code >= 0xD800 && code < 0xDC00) {
            if (Peek() != '\\' || text_.compare(at_, 2, "\\u") != 0) Fail("lone surrogate");
            at_ += 2;
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail("lone surrogate");
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          Fail("unknown escape");
      }
    }
  }

  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

TJsonMessage TJsonMessage::Parse(const std::string& json) {
  if (!IsUtf8(json)) throw std::invalid_argument("not UTF-8");
  return TReader(json).Message();
}

std::string TJsonMessage::Quote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Decodes each sequence to check it. The lead byte gives the count of continuation bytes, and each
// of those must have the form 10xxxxxx.
bool TJsonMessage::IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t more = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      more = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + more >= text.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code point each length may carry. This rejects overlong forms such as C0 80,
    // values above 0x10FFFF and encoded surrogates.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}
