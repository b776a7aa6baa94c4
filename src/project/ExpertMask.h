#pragma once

#include <memory>
#include <string>

// A Perl-style regular expression compiled once and searched for anywhere in a text. A pattern
// that does not compile matches nothing and keeps the engine's message for the caller to show.
class TExpertMask {
 public:
  explicit TExpertMask(const std::string& pattern);
  ~TExpertMask();
  TExpertMask(const TExpertMask&) = delete;
  TExpertMask& operator=(const TExpertMask&) = delete;

  // Empty when the pattern compiled.
  const std::string& Error() const { return error_; }
  // False also when the search gives up (a pattern that backtracks without end).
  bool Matches(const std::string& text) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  std::string error_;
};
