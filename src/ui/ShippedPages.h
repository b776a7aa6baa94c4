#pragma once

#include <string>

// The pages Morvex ships in its resources, each in the user's language when it exists there and
// in English otherwise.
struct TShippedPages {
  // The manual's first page: Help/<Language>/index.html.
  static std::string Manual(const std::string& resources, const std::string& language);
  // The About page, About/<Language>.html, with %version%, %build% and the linked libraries'
  // versions
  // (%qt%, %openssl%, %expat%) filled in; empty when no file could be read.
  static std::string About(const std::string& resources, const std::string& language);
};
