#include "remote/FormParams.h"

#include "core/StrUtils.h"

namespace remote {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TFormParams::TFormParams(std::string_view encoded) {
  Add(encoded);
}

void TFormParams::Add(std::string_view encoded) {
  while (!encoded.empty()) {
    size_t amp = encoded.find('&');
    std::string_view pair = encoded.substr(0, amp);
    encoded = amp == std::string_view::npos ? std::string_view() : encoded.substr(amp + 1);
    if (pair.empty()) continue;
    size_t equal = pair.find('=');
    std::string name = Decode(pair.substr(0, equal), true);
    std::string value =
        equal == std::string_view::npos ? std::string() : Decode(pair.substr(equal + 1), true);
    pairs_.emplace_back(std::move(name), std::move(value));
  }
}

std::string TFormParams::Get(std::string_view name) const {
  for (const auto& [key, value] : pairs_) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

bool TFormParams::Has(std::string_view name) const {
  for (const auto& pair : pairs_) {
    if (EqualsNoCase(pair.first, name)) return true;
  }
  return false;
}

std::string TFormParams::Decode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plusIsBlank) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace remote
