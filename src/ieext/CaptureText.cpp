/*
 * Checks and rewrites text handed over by the extension. The first character picks the kind: "!" a
 * banner URL, "#" a link with its page, "$" a page with its links, anything else a plain URL.
 * Entries come in as quoted comma text and go out quoted again. A page that is not a URL becomes
 * an empty entry, and a link that is not one is dropped or refused.
 */
#include "ieext/CaptureText.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr std::string_view kSchemes[] = {"http://", "https://", "ftp://", "news://"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered; the schemes are written in lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Comma text as the extension writes it: each entry in double quotes, a quote inside doubled.
// An entry without quotes runs to the next comma.
std::vector<std::string> ReadEntries(std::string_view text) {
  std::vector<std::string> entries;
  size_t at = 0;
  while (at < text.size()) {
    std::string entry;
    if (text[at] == '"') {
      // A doubled quote adds one quote, and a single one ends the entry. With "a""b",x the entry
      // is a"b; any text between the closing quote and the comma is dropped.
      for (++at; at < text.size(); ++at) {
        if (text[at] != '"') {
          entry += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
          entry += '"';
          ++at;
        } else {
          ++at;
          break;
        }
      }
      while (at < text.size() && text[at] != ',') ++at;
    } else {
      const size_t comma = std::min(text.find(',', at), text.size());
      entry = text.substr(at, comma - at);
      at = comma;
    }
    entries.push_back(std::move(entry));
    // Steps over the comma. A trailing comma adds no empty entry, since "a," gives just "a", and
    // empty text gives none.
    ++at;
  }
  return entries;
}

std::string Quoted(const std::string& entry) {
  std::string out = "\"";
  for (char c : entry) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string UrlOrEmpty(const std::string& text) {
  return TCaptureText::IsUrl(text) ? text : std::string();
}

constexpr const char* kNotUrl = "not a URL Morvex downloads (http, https, ftp or news)";

}  // namespace

bool TCaptureText::IsUrl(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Any control character refuses the whole text.
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  for (std::string_view scheme : kSchemes) {
    if (StartsWithNoCase(text, scheme) && text.size() > scheme.size()) return true;
  }
  return false;
}

std::optional<std::string> TCaptureText::Checked(const std::string& text, std::string& error) {
  const char kind = text.empty() ? '\0' : text[0];
  if (kind == '!') {
    // The "!" stays in the answer.
    if (IsUrl(std::string_view(text).substr(1))) return text;
    error = "banner: " + std::string(kNotUrl);
    return std::nullopt;
  }
  if (kind == '#') {
    // The page, then the link; a link alone is taken too.
    const std::vector<std::string> entries = ReadEntries(std::string_view(text).substr(1));
    // The last entry is the link, so a link alone passes, while three entries are refused.
    if (entries.empty() || entries.size() > 2 || !IsUrl(entries.back())) {
      error = "link: " + std::string(kNotUrl);
      return std::nullopt;
    }
    const std::string page = entries.size() == 2 ? UrlOrEmpty(entries[0]) : std::string();
    return "#" + Quoted(page) + "," + Quoted(entries.back());
  }
  if (kind == '$') {
    const std::vector<std::string> entries = ReadEntries(std::string_view(text).substr(1));
    std::string links;
    for (size_t i = 1; i < entries.size(); ++i) {
      if (IsUrl(entries[i])) links += "," + Quoted(entries[i]);
    }
    if (links.empty()) {
      error = "page: no link is a URL Morvex downloads (http, https, ftp or news)";
      return std::nullopt;
    }
    return "$" + Quoted(entries.empty() ? std::string() : UrlOrEmpty(entries[0])) + links;
  }
  if (IsUrl(text)) return text;
  error = kNotUrl;
  return std::nullopt;
}
