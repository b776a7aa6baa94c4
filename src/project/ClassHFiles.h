#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "project/ClassHandler.h"

struct TFileEntry {
  std::string Url;
  double Date = 0;
  int64_t Size = 0;
};

// The file list of an FTP site, filled by the FTP project's listings; analyses nothing. Each URL
// is listed once: a directory listed again updates its entries.
class TSHFiles : public TSHandler {
 public:
  void AddFile(const std::string& url, int64_t size, double date);
  const TFileEntry& Items(int index) const { return entries_.at(static_cast<size_t>(index)); }
  const std::vector<TFileEntry>& Entries() const { return entries_; }
  // CSV, XML or the listing page by the name's extension (see ExportFileList).
  void Export(const std::string& fileName) const;

  // False when an entry's date is missing or no valid packed date.
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;
  int Count() const override { return static_cast<int>(entries_.size()); }

 private:
  std::vector<TFileEntry> entries_;
  std::unordered_map<std::string, size_t> index_;  // URL to its place in entries_
};
