#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "project/ClassProject.h"

class TSDFtp;

// One entry of a directory listing as the FTP download hands it to its project.
struct TListedEntry {
  std::string Url;  // the directory's URL and the name, with a final "/" for a directory
  int64_t Size = 0;
  double Date = 0;
  // A link back to the listed directory or one of its parents: recorded, never followed.
  bool LoopsBack = false;
};

// An FTP site project: its listings are its only link source. Every entry is recorded in the
// file list; directories are followed down to the start point's depth limit and files fetched
// when the project keeps a local copy.
class TPFtp : public TSProject {
 public:
  using TSProject::TSProject;

  std::string Proxy;

  const char* TypeName() const override { return "Ftp"; }
  bool HasProxy() const override { return true; }
  std::string ProxyName() const override { return Proxy; }

  // The entries of one listing of a project download, in listing order.
  void AddListing(TSDFtp& listing, const std::vector<TListedEntry>& entries);
  // Judges the entry and queues it, at the listing's depth + 1, when it passes and is new; the
  // listed size and date go with the queued item.
  void ProcessEntry(TSDFtp& listing, const std::string& url, int64_t size = -1, double date = 0);
  void RecordEntry(const std::string& url, int64_t size, double date);
  // The file list as CSV, XML or the listing page, by the name's extension; throws
  // std::invalid_argument for another extension and std::exception when it cannot be written.
  // Nothing when the project keeps no file list.
  void ExportFiles(const std::string& fileName) const;

  // Export the list of files; open the copy.
  TProjectEndBoxes EndBoxes() override;

  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;

 protected:
  void PrepareDownload(TSDownload& download, const TSQueueItem& item) override;
  // Listings were handled as they came, and the collectors read nothing from an FTP file: a
  // file only goes to the history (or away, without a local copy).
  void AnalyseDownload(TSDownload& download) override;

 private:
  // Whether a directory on the listing's own path gave exactly the same listing: a link the
  // server shows as a plain directory, leading back up.
  bool RepeatsAncestor(const std::string& url, uint64_t digest) const;

  // Each listed directory's URL and a digest of its entries.
  std::unordered_map<std::string, uint64_t> listings_;
};
