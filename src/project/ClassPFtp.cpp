/*
 * Drives an FTP project from its directory listings. AddListing skips a listing identical to one
 * of an ancestor directory's, records every entry in the TSHFiles list, and sends each entry that
 * does not loop back up to ProcessEntry, which queues the accepted ones. listings_ maps each
 * listed directory URL, with its trailing slash, to a digest of its entries, and is shared by
 * AddListing and RepeatsAncestor. PrepareDownload passes a queue item's level, size and date and
 * the project proxy to the FTP download. AnalyseDownload keeps every download that is not a
 * directory.
 */
#include "project/ClassPFtp.h"

#include <functional>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/XuXml.h"
#include "engine/ClassDFtp.h"
#include "project/ClassFStartPoint.h"
#include "project/ClassHFiles.h"
#include "project/ClassHLinks.h"
#include "project/ProjectEndBoxes.h"

namespace {
uint64_t ListingDigest(const std::vector<TListedEntry>& entries) {
  // The digest is built only from the entries' names, sizes and dates, never from the directory's
  // own path, so identical contents under another path give the same value.
  uint64_t digest = entries.size();
  for (const TListedEntry& entry : entries) {
    const std::string name = entry.Url.substr(entry.Url.rfind('/', entry.Url.size() - 2) + 1);
    const uint64_t one = std::hash<std::string>{}(name + '\n' + std::to_string(entry.Size) + '\n' +
                                                  std::to_string(entry.Date));
    digest = digest * 1099511628211ull ^ one;
  }
  return digest;
}

std::string ParentUrl(const std::string& url) {
  const size_t slash = url.rfind('/', url.size() - 2);
  return slash == std::string::npos ? std::string() : url.substr(0, slash + 1);
}
}  // namespace

bool TPFtp::RepeatsAncestor(const std::string& url, uint64_t digest) const {
  for (std::string parent = ParentUrl(url); parent.size() > 8; parent = ParentUrl(parent)) {
    auto found = listings_.find(parent);
    if (found != listings_.end() && found->second == digest) return true;
  }
  return false;
}

void TPFtp::AddListing(TSDFtp& listing, const std::vector<TListedEntry>& entries) {
  const std::string url =
      listing.Url.empty() || listing.Url.back() == '/' ? listing.Url : listing.Url + "/";
  const uint64_t digest = ListingDigest(entries);
  // Empty listings are never treated as repeats, because every empty directory would otherwise
  // match every other one.
  if (!entries.empty() && RepeatsAncestor(url, digest)) {
    Sucker()->Log("PFTP Not descended (same listing as a parent): " + url, true);
    return;
  }
  // The listing is remembered only after the check passes, so a skipped listing is not recorded as
  // an ancestor.
  listings_[url] = digest;
  for (const TListedEntry& entry : entries) {
    if (entry.LoopsBack) {
      Sucker()->Log("PFTP Not descended (link back up): " + entry.Url, true);
    } else {
      ProcessEntry(listing, entry.Url, entry.Size, entry.Date);
    }
    // Entries that loop back, and entries ProcessEntry refuses, are still recorded in the file
    // list.
    RecordEntry(entry.Url, entry.Size, entry.Date);
  }
}

void TPFtp::RecordEntry(const std::string& url, int64_t size, double date) {
  Sucker()->Log("PFTP File: " + url, true);
  if (auto* files = FindHandler<TSHFiles>()) files->AddFile(url, size, date);
}

void TPFtp::ProcessEntry(TSDFtp& listing, const std::string& url, int64_t size, double date) {
  Sucker()->Log("PFTP Link: " + url, true);
  const bool directory = url.ends_with('/');
  // Without SaveFiles, only directories are followed.
  if (!SaveFiles && !directory) return;
  const int32_t depth = listing.Level;
  if (!directory) {
    const std::string name = LocalNameFor(url);
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // The extension is passed with its dot, or as empty when the last path part has no dot:
    // "a.b/file" gives "".
    if (!FormatAccepted(hasDot ? name.substr(dot) : std::string())) return;
  }
  const TStartPoint* start = StartPoints.FindById(listing.StartPoint);
  if (!start || !start->Accepts(url)) return;
  const auto* ftp = dynamic_cast<const TFStartPoint*>(start);
  // A Level of -1 sets no limit. Otherwise an entry lands one level below its listing: with Level
  // 2 and a listing at level 2, its entries at level 3 are refused.
  if (ftp && ftp->Level != -1 && ftp->Level < depth + 1) return;
  auto* links = FindHandler<TSHLinks>();
  // Add fails for a URL already known, so each URL is queued once.
  if (!links || !links->Add(url)) return;
  TSQueueItem& item = Queue.Add(url);
  item.StartPoint = start->Id;
  item.LevelIn = depth + 1;
  // A directory's size is set to -1; files keep their listed size.
  item.ListedSize = directory ? -1 : size;
  item.ListedDate = date;
  ++TotalFiles;
}

void TPFtp::PrepareDownload(TSDownload& download, const TSQueueItem& item) {
  auto* ftp = dynamic_cast<TSDFtp*>(&download);
  if (!ftp) return;
  // A listing's entries lie one level below it.
  ftp->Level = item.LevelIn;
  ftp->Proxy = Proxy;
  ftp->ListedSize = item.ListedSize;
  ftp->ListedDate = item.ListedDate;
}

void TPFtp::AnalyseDownload(TSDownload& download) {
  // Directory URLs are listings, not files to keep.
  if (!TSDFtp::IsDirectoryUrl(download.Url)) KeepFile(download);
}

void TPFtp::ExportFiles(const std::string& fileName) const {
  if (const TSHFiles* files = FindHandler<TSHFiles>()) files->Export(fileName);
}

TProjectEndBoxes TPFtp::EndBoxes() {
  constexpr const char* kFilter =
      "Html File (*.html;*.htm)|*.html;*.htm|XML File (*.xml)|*.xml|CSV File (*.csv)|*.csv";
  TProjectEndBoxes boxes;
  boxes.push_back(projectend::Export("Export the list of files", true, !SaveFiles,
                                     {Msg().SaveExportList, kFilter, "html", "files"},
                                     [this](const std::string& file) { ExportFiles(file); }));
  boxes.push_back(projectend::OpenFolder("Open the project in explorer", SaveFiles, SavePath));
  return boxes;
}

bool TPFtp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSProject::LoadFromXml(elem)) return false;
  Proxy = elem.Elems().ReadString("Proxy", "");
  return true;
}

TXuXmlElem& TPFtp::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSProject::ToXml(parent);
  // Proxy is written only when set, and the load defaults it to "".
  if (!Proxy.empty()) elem.Elems().AddValue("Proxy", Proxy);
  return elem;
}
