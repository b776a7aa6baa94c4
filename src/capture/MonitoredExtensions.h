#pragma once

#include <string>
#include <vector>

// The extensions whose links are taken from the browser (MonitorExt). A pattern is compared
// with an extension character by character: "?" stands for any one character, "[a-z]" for one
// within the range; any other character must be equal. Both must end together, so ".ZIP" does
// not match ".ZIPX". Case does not matter. A pattern of several dots (".tar.gz") is compared
// with as many of the name's last dots.
class TMonitoredExtensions {
 public:
  explicit TMonitoredExtensions(const std::string& monitorExt);

  // The upper-cased extension (with its dot) of the URL's file name; empty without one.
  static std::string ExtensionOf(const std::string& url);
  static bool PatternMatches(const std::string& pattern, const std::string& extension);

  bool Matches(const std::string& extension) const;
  // The URL's file name ends with a monitored extension.
  bool MatchesUrl(const std::string& url) const;

 private:
  std::vector<std::string> patterns_;
};
