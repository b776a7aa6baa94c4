#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/ClassHLinkHandler.h"

struct TFoundLinks;

// The links of a web or FTP project: the crawl's link source (each URL found goes to OnLink
// with the page it is relative to) and every project's filter of URLs already seen.
class TSHLinks : public TSHLinkHandler {
 public:
  TSHLinks() : TSHLinkHandler("Links") {}

  enum class TMode : uint8_t { Page = 0, Flash = 1, Script = 2, StyleSheet = 3 };
  using TOnLink = std::function<void(const std::string& link, const std::string& page)>;

  // Links of one page handed on; the rest are dropped with a log line: each costs a check, a
  // queue item and a rewrite, and a generated page may name millions.
  static constexpr size_t kMaxLinksPerPage = 100000;

  TMode Mode = TMode::Page;
  TOnLink OnLink;

  // Picks the mode by extension; a file without one is read as a page only when it is small
  // and a line holds "<html>".
  void AnalyseFile(const std::string& fileName) override;
  bool Add(const std::string& url) { return links_.Add(url); }
  bool Contains(const std::string& value) const { return links_.Contains(value); }
  // The links of a file of `size` bytes, found as AnalyseFile would; null when the file is of
  // no kind that has links, cannot be read or is not that long. Touches no handler: any thread.
  static std::shared_ptr<const TFoundLinks> Find(const std::string& fileName, int64_t size);

 protected:
  void Analyse() override;

 private:
  static std::optional<TMode> ModeOf(const std::string& fileName, int64_t size);
  static std::vector<std::string> LinksIn(const std::string& content, TMode mode);
  static std::vector<std::string> FlashLinks(const std::string& content);
  void Report(const std::vector<std::string>& links) const;
};

// The links of a saved file, found off the main thread as its transfer ended: a page's parse is
// a large part of the crawl's cost per file.
struct TFoundLinks {
  std::string File;
  TSHLinks::TMode Mode = TSHLinks::TMode::Page;
  std::vector<std::string> Links;
};
