#pragma once

#include <cstdint>
#include <vector>

#include "project/ClassHandler.h"

struct TFileEntry {
  std::string Url;
  double Date = 0;
  int64_t Size = 0;
};

// The file list of an FTP site, filled by the FTP project's listings; analyses nothing.
class TSHFiles : public TSHandler {
 public:
  void AddFile(const std::string& url, int64_t size, double date);
  const TFileEntry& Items(int index) const { return entries_.at(static_cast<size_t>(index)); }

  // False when an entry's date is missing or no valid packed date.
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;
  int Count() const override { return static_cast<int>(entries_.size()); }

 private:
  std::vector<TFileEntry> entries_;
};
