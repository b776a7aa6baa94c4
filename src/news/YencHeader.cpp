/*
 * Reads key=value fields out of a yEnc control line by plain text search: Number and Crc parse
 * what Field returns, and Name works on its own because a name may hold blanks.
 */
#include "news/YencHeader.h"

#include <charconv>

#include "core/StrUtils.h"

std::optional<std::string> TYencHeader::Field(std::string_view line, std::string_view key) {
  // The leading blank keeps a key from matching inside a longer one: " crc32=" is not found in "
  // pcrc32=1a2b".
  const std::string wanted = " " + std::string(key) + "=";
  const size_t at = line.find(wanted);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t begin = at + wanted.size();
  // With no later blank, find gives npos and the value runs to the line's end.
  const size_t end = std::min(line.find(' ', begin), line.size());
  return std::string(line.substr(begin, end - begin));
}

std::optional<int64_t> TYencHeader::Number(std::string_view line, std::string_view key,
                                           int64_t max) {
  const std::optional<std::string> text = Field(line, key);
  if (!text || text->empty()) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must parse: "12x" fails, as do a minus sign and a value above max.
  if (error != std::errc() || end != text->data() + text->size() || value < 0 || value > max)
    return std::nullopt;
  return value;
}

std::optional<uint32_t> TYencHeader::Crc(std::string_view line, std::string_view key) {
  const std::optional<std::string> text = Field(line, key);
  // At most eight hex digits, so the value fits 32 bits; a "0x" prefix stops the parse at "x" and
  // is refused.
  if (!text || text->empty() || text->size() > 8) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::string TYencHeader::Name(std::string_view line) {
  const size_t at = line.find(" name=");
  if (at == std::string_view::npos) return {};
  return Trim(std::string(line.substr(at + 6)));
}
