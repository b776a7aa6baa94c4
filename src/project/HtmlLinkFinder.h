#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "project/HtmlElement.h"

// Walks a parsed tree in document order and collects the URL texts its tags, scripts and style
// sheets name, each once.
class THtmlLinkFinder {
 public:
  void Walk(const THtmlElements& elements);
  const std::vector<std::string>& Found() const { return found_; }

 private:
  void VisitTag(const THtmlElemTag& tag);
  void VisitText(const THtmlElemText& text);
  void Add(std::string_view text);
  void Offer(std::string_view text);
  void ScanScript(std::string_view text);
  void ScanStyleUrls(std::string_view text);
  void ScanImports(std::string_view text);
  void ScanSrcset(std::string_view text);

  std::vector<std::string> found_;
  std::unordered_set<std::string> keys_;
};
