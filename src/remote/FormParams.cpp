/*
 * Turns form-encoded text into an ordered list of name/value pairs. Add may be called again and
 * again, and its pairs are appended, so a query and a body share one list. Get scans from the
 * start, so the earliest pair of a name wins.
 */
#include "remote/FormParams.h"

#include "core/StrUtils.h"

namespace remote {

TFormParams::TFormParams(std::string_view encoded) {
  Add(encoded);
}

void TFormParams::Add(std::string_view encoded) {
  while (!encoded.empty()) {
    size_t amp = encoded.find('&');
    std::string_view pair = encoded.substr(0, amp);
    encoded = amp == std::string_view::npos ? std::string_view() : encoded.substr(amp + 1);
    // Empty pairs, from "&&" or a trailing "&", are skipped.
    if (pair.empty()) continue;
    size_t equal = pair.find('=');
    std::string name = PercentDecode(pair.substr(0, equal), true);
    // "flag" with no "=" gives an empty value. "a=b=c" gives name "a" and value "b=c".
    std::string value = equal == std::string_view::npos
                            ? std::string()
                            : PercentDecode(pair.substr(equal + 1), true);
    pairs_.emplace_back(std::move(name), std::move(value));
  }
}

std::string TFormParams::Get(std::string_view name) const {
  for (const auto& [key, value] : pairs_) {
    // Names match without regard to letter case: "ID" finds "id".
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

}  // namespace remote
