#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "news/SpoolFile.h"

// A news project's spool file while the project runs: the records of the articles its scans
// found, and how far each got (claimed, fetched, used). Main thread only. Failures throw
// std::system_error naming the file.
class TProjectSpool {
 public:
  // Creates the file when missing and learns where its records end and how many wait.
  void Open(const std::string& path);
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }
  const std::string& Path() const { return path_; }
  // Records still in state seen: the articles no download has taken yet.
  int64_t Waiting() const { return waiting_; }

  std::vector<TSpoolRecord> Records() const { return TSpoolFile::Read(path_); }
  // Appends after the last record; its Offset is set.
  void Append(TSpoolRecord& record);
  // Writes the record back in the state given.
  void SetState(TSpoolRecord& record, uint8_t state);
  // Takes up to `wanted` records in state seen, in file order, into state in-download. A search
  // that passed more than 100 used records compacts the file afterwards.
  std::vector<TSpoolRecord> Claim(int wanted);

  static constexpr int kCompactAfter = 100;

 private:
  std::string path_;
  bool open_ = false;
  int64_t end_ = 0;
  int64_t waiting_ = 0;
};
