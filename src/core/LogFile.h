#pragma once

#include <string>

// The program's log: one line per event, "[date time] text", CR LF ended. The file is opened
// and closed for every line and only ever grows; a read-only file silently stops logging.
// Passwords written into URLs (user:password@host) are masked before a line is written.
class TSLogFile {
 public:
  explicit TSLogFile(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }
  // Never fails the caller: errors are swallowed.
  void Append(const std::string& text) const noexcept;

 private:
  std::string path_;
};
