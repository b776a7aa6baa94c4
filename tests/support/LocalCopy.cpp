/*
 * Checks saved copies, either as files on disk or as parts of an MHTML message. Each page or style
 * sheet is parsed with THtmlParser, and every link it yields is classified as leading into the
 * copy, leading elsewhere, or broken. Broken links are collected as "where: link" strings.
 */
#include "support/LocalCopy.h"

#include <filesystem>
#include <set>

#include "core/StrUtils.h"
#include "project/HtmlParser.h"
#include "support/MimeReader.h"
#include "support/TempDir.h"

namespace {
// Links with a scheme separator, or starting with mailto: or javascript: in any case, point
// outside the copy.
bool NamesOtherPlace(const std::string& link) {
  return link.find("://") != std::string::npos || StartsWithNoCase(link, "mailto:") ||
         StartsWithNoCase(link, "javascript:");
}
}  // namespace

std::vector<std::string> BrokenLocalLinks(const std::string& root, const std::string& server) {
  namespace fs = std::filesystem;
  std::vector<std::string> broken;
  // Throws std::filesystem::filesystem_error when root cannot be opened.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // Lowercased, so ".HTML" and ".CSS" files are checked too. Style sheets use StyleSheet mode,
    // pages the default mode, and any other file is skipped.
    const std::string extension = LowerCase(entry.path().extension().string());
    THtmlParser parser;
    if (extension == ".css") {
      parser.Mode = THtmlParser::TMode::StyleSheet;
    } else if (extension != ".html" && extension != ".htm") {
      continue;
    }
    const std::string file = entry.path().string();
    if (!parser.Parse(ReadFileText(file))) {
      broken.push_back(file + ": unreadable");
      continue;
    }
    for (const std::string& link : parser.Links(false)) {
      // Checked before NamesOtherPlace, so an absolute link to the test server counts as broken
      // even though it contains "://".
      if (link.find(server) != std::string::npos || link.starts_with('/')) {
        broken.push_back(file + ": " + link);
        continue;
      }
      if (NamesOtherPlace(link)) continue;
      // Drops the fragment and query and percent-decodes the rest, then checks the result relative
      // to the page's folder. "img%20a.png?x#y" gives "img a.png", while "#top" gives an empty
      // path, which is skipped.
      const std::string path = PercentDecode(link.substr(0, link.find_first_of("#?")));
      if (path.empty()) continue;
      if (!fs::is_regular_file(entry.path().parent_path() / path)) {
        broken.push_back(file + ": " + link);
      }
    }
  }
  return broken;
}

std::vector<std::string> BrokenMhtmlLinks(const MimeMessage& message, const std::string& server) {
  // Collects every location first so that a part may link to a later one. headers.at throws
  // std::out_of_range for a part that lacks Content-Location or Content-Type.
  std::set<std::string> locations;
  for (const MimePart& part : message.parts) {
    locations.insert(part.headers.at("content-location").value);
  }
  std::vector<std::string> broken;
  for (const MimePart& part : message.parts) {
    const std::string& location = part.headers.at("content-location").value;
    const std::string type = part.headers.at("content-type").value;
    THtmlParser parser;
    // The type is compared exactly and case-sensitively; ParseHeader has already split off
    // parameters such as charset.
    if (type == "text/css") {
      parser.Mode = THtmlParser::TMode::StyleSheet;
    } else if (type != "text/html") {
      continue;
    }
    if (!parser.Parse(part.body)) {
      broken.push_back(location + ": unreadable");
      continue;
    }
    for (const std::string& link : parser.Links(false)) {
      if (link.find(server) != std::string::npos) {
        broken.push_back(location + ": " + link);
        continue;
      }
      if (NamesOtherPlace(link) || link.starts_with('#')) continue;
      if (!locations.count(ResolveUrl(location, link))) {
        broken.push_back(location + ": " + link + " -> " + ResolveUrl(location, link));
      }
    }
  }
  return broken;
}
