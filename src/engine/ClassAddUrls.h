#pragma once

#include <functional>
#include <string>
#include <vector>

class TSucker;

// The links of a page offered at once (the browser's "Download all" text: "$", then the page
// location and the links as comma text), and which of them the user ticked.
class TSAddUrls {
 public:
  struct TRow {
    std::string FileName;
    std::string Url;
    bool Checked = true;
  };

  // Reads the text: javascript: and mailto: links are left out, and of links equal but for the
  // case of their scheme and host only the last stays, at its place.
  explicit TSAddUrls(const std::string& text);

  std::string PageLocation;
  std::vector<TRow> Rows;
  bool UseReferer = true;

  void CheckAll(bool checked);
  void Invert();
  // Ticks every row whose file name contains `text`, compared in upper case; unticks none.
  void CheckContaining(const std::string& text);
  int CheckedCount() const;
  // Adds the ticked rows in list order, with the page as referer when UseReferer is on; `step`
  // runs after each. The number of records created.
  int AddChecked(TSucker& sucker, const std::function<void()>& step = nullptr) const;

  // The key two links are the same by: scheme and host in lower case, the rest as written.
  static std::string SameLinkKey(const std::string& url);
};
