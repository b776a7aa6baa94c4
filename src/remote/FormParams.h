#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remote {

// Parameters of a query or of a form-encoded body (application/x-www-form-urlencoded): pairs
// split at "&", name and value at the first "=", each decoded once ("+" a blank, "%XX" a byte;
// a "%" without two hex digits stays as it is).
class TFormParams {
 public:
  TFormParams() = default;
  explicit TFormParams(std::string_view encoded);

  // Appends the pairs of another encoded text.
  void Add(std::string_view encoded);
  bool Empty() const { return pairs_.empty(); }
  // The value of the first parameter of that name (letter case ignored); "" when absent.
  std::string Get(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace remote
