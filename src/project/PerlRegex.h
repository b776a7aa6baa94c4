#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A Perl-style regular expression compiled once and searched for anywhere in a text (URL masks,
// e-mail addresses). A pattern that does not compile matches nothing and keeps the engine's
// message for the caller to show.
class TPerlRegex {
 public:
  explicit TPerlRegex(const std::string& pattern);
  ~TPerlRegex();
  TPerlRegex(const TPerlRegex&) = delete;
  TPerlRegex& operator=(const TPerlRegex&) = delete;

  // Empty when the pattern compiled.
  const std::string& Error() const { return error_; }
  // False also when the search gives up (a pattern that backtracks without end).
  bool Matches(std::string_view text) const;
  // Each match in turn, the next search starting where the previous match ended.
  void ForEachMatch(std::string_view text,
                    const std::function<void(std::string_view)>& found) const;

 private:
  // Stops when onMatch returns false.
  void Search(std::string_view text, const std::function<bool(std::string_view)>& onMatch) const;

  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  std::string error_;
};
