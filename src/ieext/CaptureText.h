#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the browser side may hand to Morvex: URLs of the schemes Morvex downloads (http, https,
// ftp, news), never a local path (Morvex opens an NZB or project file named to it) nor any
// other text. The prefixed forms are Morvex's: "!" a banner's URL, "#" the comma text of a
// page and a link, "$" that of a page and all its links.
class TCaptureText {
 public:
  // The text to hand over, or nothing with the reason in `error`. A page that is no URL is
  // left out of "#" and "$"; of a page's links, only the URLs go on.
  static std::optional<std::string> Checked(const std::string& text, std::string& error);
  // A URL of a scheme Morvex downloads, without control characters.
  static bool IsUrl(std::string_view text);
};
