/*
 * Maps a file extension to a media type by a linear search of a fixed table, ignoring letter case
 * and one leading dot.
 */
#include "net/MediaType.h"

#include <utility>

#include "core/StrUtils.h"

std::string MediaTypeOfExtension(std::string_view extension) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"html", "text/html"},        {"htm", "text/html"},       {"php", "text/html"},
      {"css", "text/css"},          {"js", "text/javascript"},  {"txt", "text/plain"},
      {"json", "application/json"}, {"xml", "application/xml"}, {"png", "image/png"},
      {"gif", "image/gif"},         {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
      {"svg", "image/svg+xml"},     {"ico", "image/x-icon"},    {"webp", "image/webp"},
      {"avif", "image/avif"},       {"bmp", "image/bmp"},       {"woff2", "font/woff2"},
      {"woff", "font/woff"},        {"ttf", "font/ttf"},        {"otf", "font/otf"},
      {"mp3", "audio/mpeg"},        {"mp4", "video/mp4"},       {"webm", "video/webm"},
      {"pdf", "application/pdf"},   {"zip", "application/zip"}, {"wasm", "application/wasm"},
  };
  // Only one dot is stripped: "..png" looks up ".png" and falls to the default.
  if (extension.starts_with('.')) extension.remove_prefix(1);
  const std::string lower = LowerCase(extension);
  for (const auto& [ext, type] : kTypes) {
    if (lower == ext) return type;
  }
  // Also the answer for an empty extension and for a compound one such as "tar.gz", since the
  // table holds only single names.
  return "application/octet-stream";
}
