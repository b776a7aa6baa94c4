// Spool files as found on disk: read, rewritten in place and compacted.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "news/SpoolFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file per process, named with the process id, and rewritten for each input.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("spool-" + std::to_string(getpid()) + ".spl"))
          .string();
  {
    // The inner scope closes the stream, so the input is on disk before Read opens the file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<TSpoolRecord> records = TSpoolFile::Read(path);
  for (TSpoolRecord& record : records) {
    // Every record lies within the file.
    if (record.Offset + static_cast<int64_t>(record.Length()) > static_cast<int64_t>(size))
      __builtin_trap();
    // Only the first record is marked used and rewritten; the `break` leaves the rest untouched.
    record.State = ssUsed;
    TSpoolFile::Rewrite(path, record);
    break;
  }
  size_t kept = 0;
  // Counts the records not marked used. After compacting, exactly that many must read back.
  for (const TSpoolRecord& record : records) kept += record.State != ssUsed;
  TSpoolFile::Compact(path);
  if (TSpoolFile::Read(path).size() != kept) __builtin_trap();
  return 0;
}
