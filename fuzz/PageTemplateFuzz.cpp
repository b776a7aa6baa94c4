// Theme pages: the input is a page, then NUL-separated theme files "0", "1", ... and a last part
// whose lines are the values of every tag and row variable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "remote/PageTemplate.h"
#include "remote/RemoteLimits.h"

namespace {

// Template data that is fixed by the input. Value answers by the length of the name, and Table
// gives one row per value.
class Data : public remote::TTemplateData {
 public:
  explicit Data(std::vector<std::string> values) : values_(std::move(values)) {}
  std::optional<std::string> Value(const std::string& name) override {
    // Names whose length is a multiple of 3 are unknown. Any other name gets the value at length %
    // count. Example: with 2 values, "AB" (length 2) gets values_[0].
    if (values_.empty() || name.size() % 3 == 0) return std::nullopt;
    return values_[name.size() % values_.size()];
  }
  std::vector<remote::TRowList> Table(const std::string& name, int64_t maxCount) override {
    std::vector<remote::TRowList> rows;
    // A negative maxCount means no limit. Otherwise at most maxCount rows are made, and at most as
    // many as there are values.
    for (size_t i = 0; i < values_.size() && (maxCount < 0 || static_cast<int64_t>(i) < maxCount);
         ++i) {
      // The single column is named from the first 4 characters of the table name plus "_NAME", so
      // "LIST" gives "LIST_NAME".
      rows.push_back({{name.substr(0, 4) + "_NAME", values_[i]}});
    }
    return rows;
  }

 private:
  std::vector<std::string> values_;
};

// Empty parts are kept. Example: "a\0\0b" gives {"a", "", "b"}, and empty text gives {""}, so the
// result is never empty.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts =
      Split(std::string(reinterpret_cast<const char*>(data), size), '\0');
  // Values come from the last part, and only when there is more than one part. A page with no NUL
  // gets no values.
  Data values(parts.size() > 1 ? Split(parts.back(), '\n') : std::vector<std::string>{});
  remote::TPageTemplate page(
      [&parts](const std::string& name) {
        // Only single-digit names load theme files. "3" maps to parts[4], which may be the values
        // part itself. Any other name, or a digit past the last part, throws.
        if (name.size() != 1 || name[0] < '0' || name[0] > '9') throw std::runtime_error(name);
        size_t index = static_cast<size_t>(name[0] - '0') + 1;
        if (index >= parts.size()) throw std::runtime_error(name);
        return parts[index];
      },
      values, true);
  try {
    const std::string out = page.Expand(parts[0]);
    // The page must stay under twice kMaxPageBytes plus 2 bytes.
    if (out.size() > remote::kMaxPageBytes * 2 + 2) std::abort();
  } catch (const std::exception&) {
    // A page that fails is answered 404: what matters is that it fails cleanly.
  }
  return 0;
}
