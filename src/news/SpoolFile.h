#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a spool record says of its article.
enum : uint8_t {
  ssSeen = 0,
  ssInDownload = 1,
  ssFetched = 2,
  ssUsed = 3,  // dead: compaction removes it
};

// One record of a spool file ("local.spl" or a news project's ".spl"): little-endian, a state
// byte, four signed 32-bit fields, a 16-bit name length and the name.
struct TSpoolRecord {
  uint8_t State = ssSeen;
  int32_t Article = 0;
  int32_t StartPoint = 0;  // 0 in local.spl; -1 when the start point's id is no number
  int32_t PartCount = 0;
  int32_t PartNumber = 0;
  std::string Name;  // the subject without its part marker

  // Where it starts in its file, as read.
  int64_t Offset = 0;

  static constexpr size_t kFixedBytes = 19;
  size_t Length() const { return kFixedBytes + Name.size(); }
};

// The spool files: a plain sequence of records with no header. Failures throw
// std::system_error naming the file; a record whose name cannot be stored throws
// std::length_error and is not written.
class TSpoolFile {
 public:
  // The records up to the first one the file does not hold whole. A file over kMaxBytes is
  // refused (std::length_error): no spool of a sane size comes near it.
  static std::vector<TSpoolRecord> Read(const std::string& path);
  // Appends at the end (the file is created when missing); the record's Offset is set.
  static void Append(const std::string& path, TSpoolRecord& record);
  // Appends at `end`, already known to follow the last whole record; the file ends after it.
  static void AppendAt(const std::string& path, int64_t end, TSpoolRecord& record);
  // Where the next record goes: after the last whole one.
  static int64_t End(const std::vector<TSpoolRecord>& records);
  // Writes the record again at its Offset; its name keeps its length, so nothing moves.
  static void Rewrite(const std::string& path, const TSpoolRecord& record);
  // Drops the used records. The kept ones go to a temporary file renamed over the old one, so a
  // crash leaves either file whole.
  static void Compact(const std::string& path);

  // Whether a 64-bit article number fits the record's 32-bit field.
  static bool Fits(int64_t article) { return article >= INT32_MIN && article <= INT32_MAX; }

  static constexpr int64_t kMaxBytes = 256LL * 1024 * 1024;
};
