/*
 * Splits article text into tokens at spaces, quotes, brackets and control bytes. It adds each
 * token longer than eight characters that begins with an http, https or ftp scheme to the shared
 * link list, lowercased.
 */
#include "project/ClassHNewsLinks.h"

#include "core/StrUtils.h"

namespace {
constexpr size_t kMaxToken = 500;

bool EndsToken(unsigned char c) {
  // The bound of 20 covers tab, line feed and carriage return.
  return c <= 20 ||
         std::string_view(" \"'(),<>[]").find(static_cast<char>(c)) != std::string_view::npos;
}
}  // namespace

bool TSHNewsLinks::Add(const std::string& text) {
  std::string url = Trim(text);
  size_t space = url.find(' ');
  if (space != std::string::npos) url = Trim(url.substr(0, space));
  if (url.ends_with('.')) url.pop_back();
  return links_.Add(url);
}

void TSHNewsLinks::Analyse() {
  std::string token;
  auto endToken = [this, &token] {
    if (token.size() > 8) {
      std::string lower = LowerCase(Trim(token));
      if (lower.starts_with("http://") || lower.starts_with("https://") ||
          lower.starts_with("ftp://")) {
        Add(lower);
      }
    }
    token.clear();
  };
  for (char c : Content) {
    if (EndsToken(static_cast<unsigned char>(c))) {
      endToken();
    } else {
      // An overlong run is restarted, so a token never exceeds about 501 characters.
      if (token.size() > kMaxToken) token.clear();
      token += c;
    }
  }
  endToken();
}
