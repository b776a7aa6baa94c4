/*
 * Joins a string list into the comma text described in the header and splits it back, with quoted
 * items read with their doubled quotes undone.
 */
#include "project/CommaText.h"

std::string ToCommaText(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& item = items[i];
    // An item with no blank, comma or quote is written bare: ["a b","x"] becomes "\"a b\",x".
    if (item.find_first_of(" ,\"") == std::string::npos) {
      text += item;
      continue;
    }
    text += '"';
    for (char c : item) {
      text += c;
      if (c == '"') text += '"';
    }
    text += '"';
  }
  return text;
}

std::vector<std::string> FromCommaText(const std::string& text) {
  std::vector<std::string> items;
  size_t pos = 0;
  // Empty text gives no items, and a trailing comma adds no empty item: "a," gives ["a"].
  while (pos < text.size()) {
    std::string item;
    if (text[pos] == '"') {
      ++pos;
      while (pos < text.size()) {
        if (text[pos] == '"') {
          if (pos + 1 < text.size() && text[pos + 1] == '"') {
            item += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        item += text[pos++];
      }
      // After the closing quote, anything up to the next comma is skipped: "\"a\"b,c" gives
      // ["a","c"].
      size_t comma = text.find(',', pos);
      pos = comma == std::string::npos ? text.size() : comma + 1;
    } else {
      size_t comma = text.find(',', pos);
      item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      pos = comma == std::string::npos ? text.size() : comma + 1;
    }
    items.push_back(std::move(item));
  }
  return items;
}
