#include "core/TextVars.h"

namespace {

std::string ReplaceFirst(std::string text, std::string_view name, std::string_view value) {
  const size_t pos = text.find(name);
  if (pos != std::string::npos) text.replace(pos, name.size(), value);
  return text;
}

}  // namespace

std::string ReplaceVar(std::string text, std::string_view name, std::string_view value) {
  if (name.empty()) return text;
  size_t pos = text.find(name);
  while (pos != std::string::npos) {
    text.replace(pos, name.size(), value);
    pos = text.find(name, pos + value.size());
  }
  return text;
}

std::string FormatD(std::string text, int64_t value) {
  return ReplaceFirst(std::move(text), "%d", std::to_string(value));
}

std::string FormatS(std::string text, std::string_view value) {
  return ReplaceFirst(std::move(text), "%s", value);
}

std::string ExpandLineBreaks(std::string text) {
  return ReplaceVar(std::move(text), "\\n", "\r\n");
}
