#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSucker;

// One piece of a batch pattern: fixed text, a range of characters or a range of numbers.
struct TBatchSegment {
  enum class TKind { Text, Characters, Numbers };
  TKind Kind = TKind::Text;
  // Text: the text. Characters: the first and last character (one UTF-8 letter each).
  std::string Text;
  std::string FirstChar = "a", LastChar = "z";
  int64_t First = 1, Last = 10;
  int Digits = 1;

  // As the segment list shows it: the text, or first " -> " last.
  std::string Caption() const;
};

// Batch entry: every combination of the segments in order, the first varying slowest.
class TSBatch {
 public:
  // More than this many URLs are refused: a few wide ranges would freeze the desktop.
  static constexpr uint64_t kMaxUrls = 100000;
  // From this many on, the user confirms.
  static constexpr uint64_t kConfirmFrom = 100;

  // How many URLs the segments make (saturated at UINT64_MAX); 1 with no segment.
  static uint64_t Count(const std::vector<TBatchSegment>& segments);
  // The URLs; throws std::length_error beyond kMaxUrls.
  static std::vector<std::string> Generate(const std::vector<TBatchSegment>& segments);
  // A generated line as a URL: "ftp://" before a line starting "ftp.", "http://" before any
  // other without a scheme (http, https, ftp).
  static std::string LineUrl(const std::string& line);
  // Adds every generated line; the number of records created.
  static int AddAll(TSucker& sucker, const std::vector<std::string>& lines);
};
