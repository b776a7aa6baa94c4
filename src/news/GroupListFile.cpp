/*
 * Reads, writes and appends a server's group-list file of packed records, each a 4-byte count, a
 * 2-byte name length and the name. Decode stops at the first record the bytes do not hold whole,
 * so Read and Append both ignore a cut-off tail. Encode lower-cases names and drops any over 65535
 * bytes. Append keeps only names not yet in the file and writes them after its last whole record.
 */
#include "news/GroupListFile.h"

#include <climits>
#include <unordered_set>

#include "core/StrUtils.h"
#include "news/RecordBytes.h"
#include "platform/AtomicFile.h"

namespace {

// Each name is preceded by the count at offset 0 and the name length at offset 4.
constexpr size_t kFixedBytes = 6;

// The length of the whole records at the start of bytes, and the records when asked.
size_t Decode(const std::string& bytes, std::vector<TGroupListRecord>* records) {
  size_t at = 0;
  while (bytes.size() - at >= kFixedBytes) {
    const size_t length = recordbytes::GetUInt16(bytes, at + 4);
    // A header whose name runs past the end stops the walk: with 11 whole bytes for a 5-byte name,
    // then 8 bytes whose header claims 10, the result is 11.
    if (bytes.size() - at - kFixedBytes < length) break;
    if (records)
      records->push_back(
          {recordbytes::GetInt32(bytes, at), bytes.substr(at + kFixedBytes, length)});
    at += kFixedBytes + length;
  }
  return at;
}

}  // namespace

std::string TGroupListFile::Encode(const std::vector<TGroupListRecord>& records) {
  std::string bytes;
  for (const TGroupListRecord& record : records) {
    if (record.Name.size() > 0xFFFF) continue;
    recordbytes::PutInt32(bytes, record.Count);
    recordbytes::PutUInt16(bytes, static_cast<uint16_t>(record.Name.size()));
    bytes += LowerCase(record.Name);
  }
  return bytes;
}

TGroupListRecord TGroupListRecord::FromListing(const std::string& name, int64_t high, int64_t low) {
  // If low is above high, the count is 0 rather than negative: high 500 with low 100 gives 400,
  // high 500 with low 600 gives 0.
  const int64_t count = low < high ? high - low : 0;
  return {static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)), LowerCase(name)};
}

std::string TGroupListFile::PathFor(const std::string& home, const std::string& file,
                                    const std::string& id) {
  // An empty File with Id "3" and home "/h" gives "/h/News3.dat"; a slash is added only when the
  // home does not already end in one.
  const std::string name = file.empty() ? "News" + id + ".dat" : file;
  if (!name.empty() && name.front() == '/') return name;
  return home + (home.empty() || home.back() == '/' ? "" : "/") + name;
}

std::vector<TGroupListRecord> TGroupListFile::Read(const std::string& path) {
  std::vector<TGroupListRecord> records;
  Decode(recordbytes::ReadWhole(path, kMaxBytes), &records);
  return records;
}

void TGroupListFile::Write(const std::string& path, const std::vector<TGroupListRecord>& records) {
  platform::WriteFileAtomic(path, Encode(records), false);
}

void TGroupListFile::Append(const std::string& path, const std::vector<TGroupListRecord>& records) {
  std::vector<TGroupListRecord> existing;
  // After the last whole record: a record a crash cut short would swallow the new ones.
  const auto end = static_cast<int64_t>(Decode(recordbytes::ReadWhole(path, kMaxBytes), &existing));
  // NEWGROUPS is asked from the second of the last list, so it repeats groups that list has.
  std::unordered_set<std::string> names;
  for (TGroupListRecord& record : existing) names.insert(std::move(record.Name));
  std::vector<TGroupListRecord> fresh;
  for (const TGroupListRecord& record : records)
    if (names.insert(LowerCase(record.Name)).second) fresh.push_back(record);
  recordbytes::WriteAt(path, end, Encode(fresh), true);
}
