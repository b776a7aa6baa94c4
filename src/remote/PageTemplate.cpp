/*
 * Expands theme pages tag by tag. ExpandInto copies the text between "%%" pairs and hands each tag
 * to Evaluate. Evaluate parses NAME?PARAMS and takes the value from an included file, a table, the
 * data source or the current row, then applies Modify and escaping. Includes and table rows
 * recurse through ExpandInto with depth plus one. tags_ is never reset, so the tag limit counts
 * every tag this object evaluates.
 */
#include "remote/PageTemplate.h"

#include <charconv>
#include <stdexcept>

#include "core/ClassSucker.h"
#include "core/CommaText.h"
#include "core/StrUtils.h"
#include "remote/RemoteLimits.h"

namespace remote {

namespace {

// Accepts only text that is wholly a decimal integer: "12" gives 12, while "", "12px" or an
// out-of-range number give nothing.
std::optional<int64_t> ReadInt(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

// Positions of the first byte of each UTF-8 letter, so a cut never splits one.
std::vector<size_t> LetterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes have the pattern 10xxxxxx and every other byte begins a letter, so "é!"
    // (bytes C3 A9 21) gives starts 0 and 2.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// Turns every line end (CR LF, a lone CR, a lone LF) into CR LF and ends the text with one:
// "a\rb\n\n" becomes "a\r\nb\r\n\r\n", and empty text becomes "\r\n".
std::string CrLfLines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

}  // namespace

struct TPageTemplate::TTag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> params;  // names in upper case

  // Linear search matching the upper-case key exactly; with duplicates the first one wins, and
  // null means the parameter was not given.
  const std::string* Param(const char* key) const {
    for (const auto& [name, value] : params) {
      if (name == key) return &value;
    }
    return nullptr;
  }
};

TPageTemplate::TPageTemplate(std::function<std::string(const std::string&)> readFile,
                             TTemplateData& data, bool escapeValues)
    : readFile_(std::move(readFile)), data_(data), escape_(escapeValues) {}

std::string TPageTemplate::Expand(std::string_view text) {
  std::string out;
  ExpandInto(text, nullptr, 0, out);
  return CrLfLines(out);
}

void TPageTemplate::ExpandInto(std::string_view text, const TRowList* row, int depth,
                               std::string& out) {
  if (depth > kMaxIncludeDepth) throw std::length_error("templates included too deeply");
  size_t pos = 0;
  while (true) {
    size_t open = text.find("%%", pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    // The search resumes in the template text after the closing pair, so values appended to out
    // are never rescanned for tags.
    size_t close = text.find("%%", open + 2);
    if (close == std::string_view::npos) {
      // A lone "%%" is dropped, the rest kept.
      out.append(text.substr(open + 2));
      break;
    }
    Evaluate(text.substr(open + 2, close - open - 2), row, depth, out);
    pos = close + 2;
    // Checked after each tag as well as at the end, so a huge expansion stops before the rest of
    // the template adds to it.
    if (out.size() > kMaxPageBytes) throw std::length_error("page too large");
  }
  if (out.size() > kMaxPageBytes) throw std::length_error("page too large");
}

void TPageTemplate::Evaluate(std::string_view text, const TRowList* row, int depth,
                             std::string& out) {
  // Counted before parsing, so empty or unknown tags use up the allowance too.
  if (++tags_ > kMaxTagsPerPage) throw std::length_error("too many tags");
  TTag tag;
  size_t mark = text.find('?');
  // With no "?", substr(0, npos) takes the whole text as the name; a parameter entry without "="
  // gets an empty value.
  tag.name = UpperCase(text.substr(0, mark));
  if (mark != std::string_view::npos) {
    for (const std::string& entry : ReadCommaText(text.substr(mark + 1))) {
      size_t equal = entry.find('=');
      tag.params.emplace_back(UpperCase(entry.substr(0, equal)),
                              equal == std::string::npos ? "" : entry.substr(equal + 1));
    }
  }
  std::string value;
  // Included files and tables are theme markup and go out unescaped; only values from the data
  // source or a row are escaped in HTML pages.
  bool markup = true;
  if (tag.name == "INCLUDE") {
    const std::string* file = tag.Param("FILE");
    value = ExpandFile(file ? *file : "", row, depth + 1);
  } else if (!TableValue(tag, row, depth, value)) {
    markup = false;
    // The data source wins over a row variable of the same name.
    if (std::optional<std::string> live = data_.Value(tag.name)) {
      value = std::move(*live);
    } else if (row != nullptr) {
      for (const auto& [name, rowValue] : *row) {
        if (name == tag.name) {
          value = rowValue;
          break;
        }
      }
    }
  }
  // Modify runs on every kind of value, so ZERO, FORMAT and MAXLENGTH also apply to includes and
  // tables.
  value = Modify(tag, std::move(value));
  out += markup || !escape_ ? value : EscapeHtml(value);
}

bool TPageTemplate::TableValue(const TTag& tag, const TRowList* row, int depth,
                               std::string& value) {
  int64_t maxCount = -1;
  if (tag.name == "HISTORY_TABLE" || tag.name == "PROJECTS_TABLE") {
    const std::string* given = tag.Param("MAXCOUNT");
    // A MAXCOUNT that is missing or not an integer means 50; DOWNLOADS_TABLE keeps maxCount -1 and
    // asks for all rows.
    maxCount = given ? ReadInt(*given).value_or(50) : 50;
  } else if (tag.name != "DOWNLOADS_TABLE") {
    return false;
  }
  std::vector<TRowList> rows = data_.Table(tag.name, maxCount);
  const std::string* empty = tag.Param("EMPTY");
  const std::string* normal = tag.Param("NORMAL");
  if (rows.empty()) {
    // The EMPTY file is expanded with the enclosing row, not a table row; with no EMPTY parameter
    // readFile gets an empty name.
    value = ExpandFile(empty ? *empty : "", row, depth + 1);
    return true;
  }
  // The NORMAL file is read once and expanded once per row, with each row supplying the row
  // variables for its pass.
  const std::string text = readFile_(normal ? *normal : "");
  for (const TRowList& each : rows) {
    ExpandInto(text, &each, depth + 1, value);
    if (value.size() > kMaxPageBytes) throw std::length_error("page too large");
  }
  return true;
}

std::string TPageTemplate::ExpandFile(const std::string& name, const TRowList* row, int depth) {
  if (depth > kMaxIncludeDepth) throw std::length_error("templates included too deeply");
  std::string out;
  ExpandInto(readFile_(name), row, depth, out);
  return out;
}

std::string TPageTemplate::Modify(const TTag& tag, std::string value) {
  const std::string* zero = tag.Param("ZERO");
  const std::string* format = tag.Param("FORMAT");
  // ZERO replaces an empty or "0" value and then skips FORMAT. FORMAT=TRUE (in any letter case)
  // formats the value as a size, and a non-number is passed as -1.
  if (zero && (value.empty() || value == "0")) {
    value = *zero;
  } else if (format && EqualsNoCase(*format, "TRUE")) {
    value = TSucker::FormatSize(ReadInt(value).value_or(-1));
    if (value.empty()) value = "0k";
  }
  const std::string* maxLength = tag.Param("MAXLENGTH");
  int64_t n = maxLength ? ReadInt(*maxLength).value_or(0) : 0;
  if (n == 0) return value;
  std::vector<size_t> starts = LetterStarts(value);
  // A positive MAXLENGTH keeps the last n letters ("abcdef" with 3 gives "...def"); a negative one
  // keeps the first |n| letters (with -2, "ab..."). The unsigned negation cannot overflow on the
  // lowest int64.
  const uint64_t keep = n > 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n);
  if (starts.size() <= keep) return value;
  if (n > 0) return "..." + value.substr(starts[starts.size() - keep]);
  return value.substr(0, starts[keep]) + "...";
}

std::string TPageTemplate::EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Escapes the five characters that matter in HTML text and in quoted attributes, including the
  // single quote.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace remote
