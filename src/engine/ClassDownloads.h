#pragma once

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ClassDownload.h"

class TXuXmlElem;

// An ordered list of download records; it owns them. A record's Id never changes, so the list
// keeps them indexed by it: an FTP listing may add a hundred thousand records.
class TSDownloads {
 public:
  TSDownloads() = default;
  ~TSDownloads();
  TSDownloads(const TSDownloads&) = delete;
  TSDownloads& operator=(const TSDownloads&) = delete;

  // The record class follows the scheme: news://, ftp://, anything else HTTP. Without `named`
  // the record only takes the URL, and no name yet: a project gives it its own (not for a
  // class that reads more from its URL, as FTP takes the login).
  TSDownload& AddUrl(const std::string& url, bool named = true);
  // Appends unless a record with the same Id is listed already; takes ownership either way.
  void AddUnique(std::unique_ptr<TSDownload> record);
  // Takes the record out of the list, handing it to the caller; null when there is none.
  std::unique_ptr<TSDownload> RemoveById(const std::string& id);
  // Releases the record; an active one is first set back to waiting so its transfer stops.
  void Delete(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  TSDownload& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
  TSDownload* FindById(const std::string& id) const;
  TSDownload* FindByUrl(const std::string& url) const;

  // One "Download" element as a record of the class its Type names; null when the type is
  // unknown or the element cannot be read.
  static std::unique_ptr<TSDownload> ReadRecord(const TXuXmlElem& elem);
  // Appends a "Download" element for each record the list keeps to `list`.
  void SaveToXml(TXuXmlElem& list) const;

  // Picks a waiting record: the first of the highest priority, or with `dynamic` a weighted
  // lot (priority x RoundRobin). Null when nothing waits.
  TSDownload* Pick(bool dynamic, std::mt19937& random);

 private:
  std::unique_ptr<TSDownload> Take(std::vector<std::unique_ptr<TSDownload>>::iterator it);

  std::vector<std::unique_ptr<TSDownload>> items_;
  std::unordered_map<std::string, TSDownload*> byId_;
};
