/*
 * Builds the JSON object a PHP theme page reads: each name in TRemoteState::kValueNames as a
 * string, then the three tables as arrays of row objects, with every value passed through
 * JsonString.
 */
#include "remote/PhpData.h"

#include <cstdio>

#include "core/StrUtils.h"
#include "remote/RemoteState.h"

namespace remote {

namespace {

constexpr int64_t kTableRows = 50;  // as a table tag without MAXCOUNT

void AddMember(std::string& out, const std::string& name, const std::string& value) {
  // Relies on out starting with "{": a comma goes before every member except the first.
  if (out.back() != '{') out += ',';
  out += JsonString(name) + ':' + value;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8SequenceLength(text, i);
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
    // kTableRows is passed for every table, DOWNLOADS_TABLE included.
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
