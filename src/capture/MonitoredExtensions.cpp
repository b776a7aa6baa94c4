#include "capture/MonitoredExtensions.h"

#include "core/CommaText.h"
#include "core/StrUtils.h"
#include "engine/ClassUtils.h"

TMonitoredExtensions::TMonitoredExtensions(const std::string& monitorExt)
    : patterns_(ReadCommaText(UpperCase(monitorExt))) {}

std::string TMonitoredExtensions::ExtensionOf(const std::string& url) {
  const std::string name = TSUtils::UrlFileName(url);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : UpperCase(name.substr(dot));
}

bool TMonitoredExtensions::PatternMatches(const std::string& pattern,
                                          const std::string& extension) {
  const std::string p = UpperCase(pattern);
  const std::string text = UpperCase(extension);
  size_t i = 0, t = 0;
  while (i < p.size() && t < text.size()) {
    const char c = text[t];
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

bool TMonitoredExtensions::Matches(const std::string& extension) const {
  for (const std::string& pattern : patterns_) {
    if (PatternMatches(pattern, extension)) return true;
  }
  return false;
}
