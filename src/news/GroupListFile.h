#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One group of a server's group list: little-endian, a signed 32-bit article count estimate,
// a 16-bit name length and the name in lower case.
struct TGroupListRecord {
  int32_t Count = 0;
  std::string Name;

  // From a listing's numbers: high minus low when low is below high, else 0; clamped to the
  // stored 32 bits.
  static TGroupListRecord FromListing(const std::string& name, int64_t high, int64_t low);
};

// The group-list file of one news server entry. Failures throw std::system_error naming the
// file; a name over 65535 bytes is skipped.
class TGroupListFile {
 public:
  // Where the list of a server entry lies: its File attribute when that is an absolute path,
  // else in the home; "News" + Id + ".dat" when File is empty.
  static std::string PathFor(const std::string& home, const std::string& file,
                             const std::string& id);
  // The records up to the first one the file does not hold whole; over kMaxBytes the file is
  // refused (std::length_error).
  static std::vector<TGroupListRecord> Read(const std::string& path);
  // A full list: replaces the file (through a temporary file, so a crash keeps the old one).
  static void Write(const std::string& path, const std::vector<TGroupListRecord>& records);
  // New groups: after the existing records, skipping names the file already holds.
  static void Append(const std::string& path, const std::vector<TGroupListRecord>& records);
  // The records as the file holds them.
  static std::string Encode(const std::vector<TGroupListRecord>& records);

  static constexpr int64_t kMaxBytes = 256LL * 1024 * 1024;
};
