#pragma once

#include <optional>
#include <string>

// What the extension asks of the host: a JSON object whose members "id" (an integer), "text" (a
// string), "filters" (true) and "titles" (true) matter; other members are skipped.
struct TJsonMessage {
  std::optional<long long> Id;
  std::optional<std::string> Text;
  bool Filters = false;
  bool Titles = false;

  // Throws std::invalid_argument with the reason when the text is not one such JSON object.
  static TJsonMessage Parse(const std::string& json);
  // text as a JSON string, quotes included.
  static std::string Quote(const std::string& text);
  // Whether text is well-formed UTF-8, which the browser requires of every message.
  static bool IsUtf8(const std::string& text);
};
