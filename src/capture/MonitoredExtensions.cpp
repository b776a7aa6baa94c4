/*
 * Holds the MonitorExt patterns, upper-cased once at construction, and matches them against an
 * extension or against the end of a URL's file name, using the wildcard rules of the class.
 */
#include "capture/MonitoredExtensions.h"

#include <algorithm>

#include "core/CommaText.h"
#include "core/StrUtils.h"
#include "engine/ClassUtils.h"

TMonitoredExtensions::TMonitoredExtensions(const std::string& monitorExt)
    : patterns_(ReadCommaText(UpperCase(monitorExt))) {}

std::string TMonitoredExtensions::ExtensionOf(const std::string& url) {
  const std::string name = TSUtils::UrlFileName(url);
  const auto dot = name.rfind('.');
  // Only the last dot counts: "a.tar.gz" gives ".GZ".
  return dot == std::string::npos ? std::string() : UpperCase(name.substr(dot));
}

bool TMonitoredExtensions::PatternMatches(const std::string& pattern,
                                          const std::string& extension) {
  const std::string p = UpperCase(pattern);
  const std::string text = UpperCase(extension);
  size_t i = 0, t = 0;
  while (i < p.size() && t < text.size()) {
    const char c = text[t];
    // A range needs exactly the five characters "[x-y]"; any other '[' is compared as itself.
    // ".R[0-9][0-9]" matches ".R01", with each bracket taking one character.
    if (p[i] == '[' && i + 4 < p.size() && p[i + 2] == '-' && p[i + 4] == ']') {
      if (c < p[i + 1] || c > p[i + 3]) return false;
      i += 5;
    } else {
      if (p[i] != '?' && p[i] != c) return false;
      ++i;
    }
    ++t;
  }
  return i == p.size() && t == text.size();
}

bool TMonitoredExtensions::MatchesUrl(const std::string& url) const {
  const std::string name = TSUtils::UrlFileName(url);
  for (const std::string& pattern : patterns_) {
    // The name from the dot that gives it as many dots as the pattern has.
    const auto dots = std::count(pattern.begin(), pattern.end(), '.');
    size_t start = name.size();
    // For ".tar.gz" (two dots) on "file.tar.gz", start goes 11, 8, 4, giving ".tar.gz". A name
    // with fewer dots reaches npos and that pattern is skipped, as is a pattern with no dot.
    for (auto left = dots; left > 0 && start != std::string::npos; --left)
      start = start == 0 ? std::string::npos : name.rfind('.', start - 1);
    if (dots > 0 && start != std::string::npos && PatternMatches(pattern, name.substr(start)))
      return true;
  }
  return false;
}

bool TMonitoredExtensions::Matches(const std::string& extension) const {
  for (const std::string& pattern : patterns_) {
    if (PatternMatches(pattern, extension)) return true;
  }
  return false;
}
