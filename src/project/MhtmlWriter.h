#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One saved file as a part of an MHTML file.
struct TMhtmlPart {
  std::string Location;  // the URL the part answers; links of other parts resolve to it
  std::string File;
};

// A whole site as one multipart/related file (RFC 2557) that browsers open: pages, style
// sheets and scripts in quoted-printable, everything else in base64, each part with its
// Content-Type and Content-Location; the first part is the one shown.
class TMhtmlWriter {
 public:
  // Called after each part with the count written so far and the total.
  using TProgress = std::function<void(size_t done, size_t total)>;

  // Writes `fileName` through a temporary file: on any error (a part's file unreadable, the
  // disk full) it throws std::runtime_error naming the file, and nothing is left behind.
  static void Write(const std::string& fileName, const std::string& subject,
                    const std::vector<TMhtmlPart>& parts, const TProgress& progress = nullptr);
  // The part's Content-Type, by the file's extension; a file of an unknown one that begins as
  // a page is one.
  static std::string PartType(const std::string& file);
  // A location as a header and a quoted parameter may carry it: blanks, quotes, backslashes
  // and bytes outside printable ASCII percent-encoded.
  static std::string HeaderLocation(const std::string& url);
};
