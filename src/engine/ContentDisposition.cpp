/*
 * Finds the file name a Content-Disposition value offers. Parameter walks the ";"-separated items
 * and treats a ";" inside double quotes as text, not as a separator, and unquotes the value it
 * returns. ContentDispositionName tries filename* first and filename second. It keeps only the
 * last path segment, then cleans that with TSUtils::StripIllegalChars.
 */
#include "engine/ContentDisposition.h"

#include "core/StrUtils.h"
#include "engine/ClassUtils.h"

namespace {

// The value of `name=` among the ";"-separated parameters, unquoted; empty when absent.
std::string Parameter(const std::string& header, const std::string& name) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = pos;
    bool quoted = false;
    while (end < header.size() && (quoted || header[end] != ';')) {
      if (header[end] == '"') quoted = !quoted;
      // Inside quotes a backslash steps over the next character, so in `filename="a\";b"` the
      // escaped quote does not close the run, and the ";" after it does not split the item.
      if (quoted && header[end] == '\\') ++end;
      ++end;
    }
    const std::string item = Trim(header.substr(pos, end - pos));
    const auto eq = item.find('=');
    if (eq != std::string::npos && EqualsNoCase(Trim(item.substr(0, eq)), name)) {
      std::string value = Trim(item.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string unquoted;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
          // A backslash right before the closing quote has no character to escape and is kept. In
          // `"a\b"` the backslash goes, giving "ab".
          if (value[i] == '\\' && i + 2 < value.size()) ++i;
          unquoted += value[i];
        }
        value = unquoted;
      }
      return value;
    }
    // Steps past the ";" that ended this item.
    pos = end + 1;
  }
  return {};
}

}  // namespace

std::string ContentDispositionName(const std::string& headerValue) {
  std::string name;
  // RFC 6266: filename* (charset''percent-encoded) wins over filename.
  const std::string extended = Parameter(headerValue, "filename*");
  // The charset before "''" is not checked. Everything after the first "''" goes to PercentDecode.
  const auto quote = extended.find("''");
  if (quote != std::string::npos) name = PercentDecode(extended.substr(quote + 2));
  // Also reached when filename* has no "''" or decodes to nothing.
  if (name.empty()) name = Parameter(headerValue, "filename");
  // Only the last path segment: a server never chooses the directory.
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  name = TSUtils::StripIllegalChars(name);
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  return name;
}
