#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/HtmlElement.h"

// Turns a downloaded page, script or style sheet into a tree of elements and then into the URL
// texts it refers to. Forgiving rather than exact: bytes of any value, unbalanced quotes and
// missing closing tags are absorbed; only the size limit refuses.
class THtmlParser {
 public:
  enum class TMode : uint8_t { Page = 0, Script = 1, StyleSheet = 2 };
  static constexpr size_t kMaxInput = 16 * 1024 * 1024;
  static constexpr int kMaxDepth = 100;

  THtmlParser() : Elements(nullptr) {}

  THtmlElements Elements;
  TMode Mode = TMode::Page;

  // False, leaving the tree empty, for input beyond kMaxInput.
  bool Parse(std::string_view data);
  // The URL texts in the order found, each once; "mailto:" ones only with keepMailto.
  std::vector<std::string> Links(bool keepMailto) const;

 private:
  bool TagStartsAt(size_t pos) const;
  // Reads text runs and tags into `list` until the end, or until a tag closing `closing`.
  void ReadChildren(THtmlElements& list, int depth, const std::string& closing);
  void ReadTag(THtmlElemTag& tag, int depth);
  void ReadScriptBody(THtmlElemTag& tag, int depth);
  void ReadWhole(const char* name);

  std::string_view data_;
  size_t pos_ = 0;
};
