/*
 * Stores spool records back to back in one file: a state byte, four little-endian 32-bit fields, a
 * 16-bit name length and then the name. Read decodes records until the bytes left cannot hold a
 * whole one, so a tail cut short is ignored. Appends write after the last whole record and cut the
 * file there, and Rewrite overwrites one record in place at its Offset. Compact rewrites the file
 * atomically without used records, which moves the others.
 */
#include "news/SpoolFile.h"

#include <stdexcept>

#include "news/RecordBytes.h"
#include "platform/AtomicFile.h"

namespace {

std::string Encode(const TSpoolRecord& record) {
  // Checked before any write, since the length must fit its 16-bit field.
  if (record.Name.size() > 0xFFFF)
    throw std::length_error("spool record name over 65535 bytes: " +
                            std::to_string(record.Name.size()));
  std::string bytes;
  bytes.reserve(record.Length());
  bytes.push_back(static_cast<char>(record.State));
  recordbytes::PutInt32(bytes, record.Article);
  recordbytes::PutInt32(bytes, record.StartPoint);
  recordbytes::PutInt32(bytes, record.PartCount);
  recordbytes::PutInt32(bytes, record.PartNumber);
  recordbytes::PutUInt16(bytes, static_cast<uint16_t>(record.Name.size()));
  bytes += record.Name;
  return bytes;
}

}  // namespace

std::vector<TSpoolRecord> TSpoolFile::Read(const std::string& path) {
  const std::string bytes = recordbytes::ReadWhole(path, kMaxBytes);
  std::vector<TSpoolRecord> records;
  for (size_t at = 0; bytes.size() - at >= TSpoolRecord::kFixedBytes;) {
    TSpoolRecord record;
    record.Offset = static_cast<int64_t>(at);
    record.State = static_cast<uint8_t>(bytes[at]);
    // Offsets match Encode: the state at 0, the four ints at 1, 5, 9 and 13, and the name length
    // at 17.
    record.Article = recordbytes::GetInt32(bytes, at + 1);
    record.StartPoint = recordbytes::GetInt32(bytes, at + 5);
    record.PartCount = recordbytes::GetInt32(bytes, at + 9);
    record.PartNumber = recordbytes::GetInt32(bytes, at + 13);
    const size_t length = recordbytes::GetUInt16(bytes, at + 17);
    // A name running past the end marks a record cut short, and reading stops there.
    if (bytes.size() - at - TSpoolRecord::kFixedBytes < length) break;
    record.Name = bytes.substr(at + TSpoolRecord::kFixedBytes, length);
    at += record.Length();
    records.push_back(std::move(record));
  }
  return records;
}

void TSpoolFile::Append(const std::string& path, TSpoolRecord& record) {
  // After the last whole record: a record a crash cut short would swallow the new one.
  AppendAt(path, End(Read(path)), record);
}

void TSpoolFile::AppendAt(const std::string& path, int64_t end, TSpoolRecord& record) {
  const std::string bytes = Encode(record);
  // Offset is set after encoding because it is not part of the bytes written.
  record.Offset = end;
  // cutAfter drops whatever followed end, such as a partial record.
  recordbytes::WriteAt(path, record.Offset, bytes, true);
}

int64_t TSpoolFile::End(const std::vector<TSpoolRecord>& records) {
  return records.empty() ? 0
                         : records.back().Offset + static_cast<int64_t>(records.back().Length());
}

void TSpoolFile::Rewrite(const std::string& path, const TSpoolRecord& record) {
  recordbytes::WriteAt(path, record.Offset, Encode(record), false);
}

void TSpoolFile::Compact(const std::string& path) {
  std::string kept;
  for (const TSpoolRecord& record : Read(path))
    if (record.State != ssUsed) kept += Encode(record);
  platform::WriteFileAtomic(path, kept);
}
