#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remote {

// The variables of one table row, names in upper case.
using TRowList = std::vector<std::pair<std::string, std::string>>;

// Where a page's tags find their values.
class TTemplateData {
 public:
  virtual ~TTemplateData() = default;
  // The value of a plain tag (name in upper case); nothing when the name is none.
  virtual std::optional<std::string> Value(const std::string& name) = 0;
  // The rows of HISTORY_TABLE, PROJECTS_TABLE or DOWNLOADS_TABLE, newest first where the
  // table says so, at most maxCount of them (all when negative).
  virtual std::vector<TRowList> Table(const std::string& name, int64_t maxCount) = 0;
};

// Expands the "%%TAG?PARAMS%%" tags of a theme page. Values are data: they are inserted as
// they are (HTML-escaped in HTML pages), never scanned for tags again, so a download named
// after a tag stays a name. Only theme files (INCLUDE, the rows' NORMAL and EMPTY) are
// expanded in turn, to a depth of kMaxIncludeDepth. Anything that fails, or grows past the
// limits of RemoteLimits.h, throws: the page is not served.
class TPageTemplate {
 public:
  // readFile gets a theme-relative name and returns the file's text, or throws.
  TPageTemplate(std::function<std::string(const std::string&)> readFile, TTemplateData& data,
                bool escapeValues);

  // The expanded text with CR LF line ends, ending with one.
  std::string Expand(std::string_view text);

  static std::string EscapeHtml(std::string_view text);

 private:
  struct TTag;
  void ExpandInto(std::string_view text, const TRowList* row, int depth, std::string& out);
  void Evaluate(std::string_view tag, const TRowList* row, int depth, std::string& out);
  // Returns false when the name is not a table.
  bool TableValue(const TTag& tag, const TRowList* row, int depth, std::string& value);
  std::string ExpandFile(const std::string& name, const TRowList* row, int depth);
  static std::string Modify(const TTag& tag, std::string value);

  std::function<std::string(const std::string&)> readFile_;
  TTemplateData& data_;
  bool escape_;
  size_t tags_ = 0;
};

}  // namespace remote
