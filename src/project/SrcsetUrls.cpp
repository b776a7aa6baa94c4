#include "project/SrcsetUrls.h"

namespace {
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
}  // namespace

// Walks the srcset text candidate by candidate. It skips blanks and commas, then takes the URL up
// to the next white space. It then either drops the URL's trailing commas, which end the
// candidate, or skips the descriptors up to the next comma outside parentheses.
std::vector<std::string_view> SrcsetUrls(std::string_view text) {
  std::vector<std::string_view> urls;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (IsSpace(text[pos]) || text[pos] == ',')) ++pos;
    if (pos >= text.size()) break;
    size_t end = pos;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    std::string_view url = text.substr(pos, end - pos);
    pos = end;
    // Example: "a.png 1x, b.png 2x" gives "a.png" and "b.png". "a.png,b.png" has no white space,
    // so it stays one URL.
    if (url.ends_with(',')) {
      while (url.ends_with(',')) url.remove_suffix(1);
    } else {
      bool inParens = false;
      for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (inParens) {
          inParens = c != ')';
        } else if (c == '(') {
          inParens = true;
        } else if (c == ',') {
          ++pos;
          break;
        }
      }
    }
    urls.push_back(url);
  }
  return urls;
}
