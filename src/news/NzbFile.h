#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An NZB file that cannot be used; the message is one line.
class ENzbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One article of a posted file.
struct TNzbSegment {
  int Number = 0;         // 1 up
  int64_t Bytes = 0;      // the article's size as posted; 0 when not given
  std::string MessageId;  // without the angle brackets
};

// One posted file: its segments in number order, each number once.
struct TNzbEntry {
  std::string Subject;
  std::string Poster;
  std::vector<std::string> Groups;
  std::vector<TNzbSegment> Segments;

  // The quoted name in the subject ("... \"a.bin\" yEnc (1/3)"); empty without one.
  std::string QuotedName() const;
};

// The files an NZB lists (RFC-like format of newzBin, with or without its namespace and DOCTYPE).
// The input is untrusted: entity declarations are refused, so nothing is expanded and no
// external entity is ever read.
class TNzbFile {
 public:
  std::vector<TNzbEntry> Files;

  static constexpr int64_t kMaxFileBytes = 64 << 20;
  static constexpr size_t kMaxSegments = 1 << 20;

  // Throws ENzbError when the text is not a usable NZB; then nothing of it counts.
  static TNzbFile Parse(std::string_view text);
  // Reads and parses a file of at most kMaxFileBytes.
  static TNzbFile Load(const std::string& path);
};
