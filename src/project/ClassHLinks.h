#pragma once

#include <cstdint>
#include <functional>

#include "project/ClassHLinkHandler.h"

// The links of a web or FTP project: the crawl's link source (each URL found goes to OnLink
// with the page it is relative to) and every project's filter of URLs already seen.
class TSHLinks : public TSHLinkHandler {
 public:
  TSHLinks() : TSHLinkHandler("Links") {}

  enum class TMode : uint8_t { Page = 0, Flash = 1, Script = 2, StyleSheet = 3 };
  using TOnLink = std::function<void(const std::string& link, const std::string& page)>;

  TMode Mode = TMode::Page;
  TOnLink OnLink;

  // Picks the mode by extension; a file without one is read as a page only when it is small
  // and a line holds "<html>".
  void AnalyseFile(const std::string& fileName) override;
  bool Add(const std::string& url) { return links_.Add(url); }
  bool Contains(const std::string& value) const { return links_.Contains(value); }

 protected:
  void Analyse() override;

 private:
  std::vector<std::string> FlashLinks() const;
};
