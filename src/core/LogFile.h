#pragma once

#include <cstdint>
#include <string>

// The program's log: one line per event, "[date time] text", CR LF ended. The file is opened
// and closed for every line; a read-only file silently stops logging. A line that would take
// the file past its size limit first moves it to NAME.1 (replacing the one there), so the log
// takes at most twice the limit. Passwords written into URLs (user:password@host) are masked
// before a line is written.
class TSLogFile {
 public:
  explicit TSLogFile(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }
  // Bytes; 0 or less: no limit.
  void SetMaxBytes(int64_t bytes) { maxBytes_ = bytes; }
  // Never fails the caller: errors are swallowed.
  void Append(const std::string& text) const noexcept;

 private:
  // The file opened for appending, moved aside first when the line would not fit; -1 on error.
  int OpenFor(size_t lineBytes) const;

  std::string path_;
  int64_t maxBytes_ = 0;
};
