#pragma once

#include <string>

// The banner-filter patterns offered for an image and the check of what the user makes of them.
class TFilterPattern {
 public:
  TFilterPattern() = delete;

  // A pattern made from the image URL: every run of digits, with the dots and slashes that
  // follow it, becomes one "*" ("http://h/1.2.3/b.gif" gives "http://h/*b.gif").
  static std::string Propose(const std::string& imageUrl);
  // Why the pattern cannot be a filter, empty when it can. A pattern with no fixed text beyond
  // "*", "/" and a scheme ("*", "http://*") would block every image.
  static std::string Refusal(const std::string& pattern);
};
