#include "remote/PhpData.h"

#include <cstdio>

#include "remote/RemoteState.h"

namespace remote {

namespace {

constexpr int64_t kTableRows = 50;  // as a table tag without MAXCOUNT

// The length of the UTF-8 letter starting at `i`; 0 when the bytes there are not one.
size_t LetterLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

void AddMember(std::string& out, const std::string& name, const std::string& value) {
  if (out.back() != '{') out += ',';
  out += JsonString(name) + ':' + value;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = LetterLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out + '"';
}

std::string PhpData(TTemplateData& data) {
  std::string out = "{";
  for (const char* name : TRemoteState::kValueNames) {
    AddMember(out, name, JsonString(data.Value(name).value_or("")));
  }
  for (const char* table : {"DOWNLOADS_TABLE", "PROJECTS_TABLE", "HISTORY_TABLE"}) {
    std::string rows = "[";
    for (const TRowList& row : data.Table(table, kTableRows)) {
      if (rows.size() > 1) rows += ',';
      std::string object = "{";
      for (const auto& [name, value] : row) AddMember(object, name, JsonString(value));
      rows += object + '}';
    }
    AddMember(out, table, rows + ']');
  }
  return out + '}';
}

}  // namespace remote
