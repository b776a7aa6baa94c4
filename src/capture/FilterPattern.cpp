/*
 * Builds a suggested banner filter from an image URL by folding digit runs into stars, and decides
 * whether the pattern the user settles on is narrow enough to keep.
 */
#include "capture/FilterPattern.h"

#include <cctype>

#include "core/Messages.h"
#include "core/TextVars.h"

std::string TFilterPattern::Propose(const std::string& imageUrl) {
  std::string pattern;
  auto endsWithStar = [&] { return !pattern.empty() && pattern.back() == '*'; };
  for (char c : imageUrl) {
    if (c >= '0' && c <= '9') {
      if (!endsWithStar()) pattern.push_back('*');
    } else if (c == '.' || c == '/') {
      if (!endsWithStar()) pattern.push_back(c);
    } else {
      pattern.push_back(c);
    }
  }
  pattern = ReplaceVar(pattern, "*/", "*");
  // Collapsing may leave new pairs behind ("***"): repeat until none is left.
  while (pattern.find("**") != std::string::npos) pattern = ReplaceVar(pattern, "**", "*");
  return pattern;
}

std::string TFilterPattern::Refusal(const std::string& pattern) {
  if (pattern.empty()) return Msg().FilterEmpty;
  size_t start = 0;
  while (start < pattern.size() && std::isalpha(static_cast<unsigned char>(pattern[start]))) {
    ++start;
  }
  // "scheme:" counts as no fixed text; a name without the colon does.
  if (start == 0 || start >= pattern.size() || pattern[start] != ':')
    start = 0;
  else
    ++start;
  for (size_t i = start; i < pattern.size(); ++i) {
    if (pattern[i] != '*' && pattern[i] != '/') return {};
  }
  return Msg().FilterTooWide;
}
