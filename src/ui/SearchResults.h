#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/SearchEngines.h"

// The results of one search on one service: the address of each page, and the rules that
// turn a page's links into result URLs and tell whether a further page exists.
class TSearchResults {
 public:
  // limit 0: no limit.
  TSearchResults(TSearchService service, const std::string& text, size_t limit);

  // The address of the next page to fetch; each call moves on by the service's step.
  std::string NextPageUrl();
  // Reads one page's links (document order); returns the URLs it added. `more` tells whether
  // the page points to the page after it.
  std::vector<std::string> AddPage(const std::vector<std::string>& links, bool& more);
  bool LimitReached() const { return limit_ > 0 && urls_.size() >= limit_; }
  const std::vector<std::string>& Urls() const { return urls_; }

  // The text as a URL query value: letters, digits and "-_.~" stay, a blank is "+".
  static std::string EncodeQuery(const std::string& text);

 private:
  // The result a candidate link gives; empty when the service's rules drop it.
  std::string Clean(std::string link) const;
  bool Add(std::string url);

  TSearchService service_;
  std::string base_;
  int64_t page_;
  size_t limit_;
  std::vector<std::string> urls_;
  std::unordered_set<std::string> known_;
};
