#include "project/StoredNumber.h"

#include <charconv>

// A leading '+' is skipped first, since from_chars does not take it. from_chars must then use
// every remaining character, so "", "+", "12x" or a value out of range all give nullopt.
std::optional<int32_t> ParseInt32(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int32_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return value;
}
