/*
 * Fetches a news server's group list over NNTP, stores it in that server's group list file, and
 * records the file name and fetch date in the server's XML entry. Run connects, then runs either a
 * full listing written through an atomic file writer or a listing of groups new since the server's
 * Date, which is appended. It then quits. Both listings stop early once stop_ is set, and Take
 * filters and counts each line for the progress callback.
 */
#include "news/GroupListDownload.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "core/XuXml.h"
#include "history/DateText.h"
#include "platform/AtomicFile.h"

namespace {
// Records gathered before they go to the temporary file.
constexpr size_t kBatchBytes = 256 * 1024;
}  // namespace

TGroupListDownload::TGroupListDownload(TNewsServer server, const std::string& home)
    : server_(std::move(server)), path_(TGroupListFile::PathFor(home, server_.File, server_.Id)) {
  client_.Host = server_.Address;
  client_.Port = server_.Port;
  client_.User = server_.User;
  client_.Password = server_.Pass;
  client_.Tls = server_.Tls;
}

std::string TGroupListDownload::FileName() const {
  // An empty File gives a name built from the Id; for example, Id "3" gives "News3.dat".
  return server_.File.empty() ? "News" + server_.Id + ".dat" : server_.File;
}

bool TGroupListDownload::Run(bool full, const TProgress& onGroup) {
  client_.Connect();
  const bool complete = full ? ListFull(onGroup) : ListNew(onGroup);
  client_.Quit();
  return complete;
}

bool TGroupListDownload::Take(const TNntpGroupLine& line, const TProgress& onGroup,
                              TGroupListRecord& record) {
  // Empty and over-long names are dropped before counting, so the progress numbers count only kept
  // groups.
  if (line.Name.empty() || line.Name.size() > kMaxNameBytes) return false;
  record = TGroupListRecord::FromListing(line.Name, line.High, line.Low);
  const int64_t number = ++received_;
  if (onGroup) onGroup(number, record.Name);
  return true;
}

bool TGroupListDownload::ListFull(const TProgress& onGroup) {
  platform::AtomicFileWriter file(path_);
  std::vector<TGroupListRecord> batch;
  size_t batchBytes = 0;
  int64_t written = 0;
  // The encoded size is added to the running total before the write, so the limit check covers the
  // whole file as it grows.
  const auto flush = [&] {
    const std::string bytes = TGroupListFile::Encode(batch);
    written += static_cast<int64_t>(bytes.size());
    // Beyond what a reader of the list accepts, the list could never be searched.
    if (written > TGroupListFile::kMaxBytes)
      throw std::length_error("group list too large (over " +
                              std::to_string(TGroupListFile::kMaxBytes >> 20) + " MiB)");
    file.Write(bytes);
    batch.clear();
    batchBytes = 0;
  };
  bool stopped = false;
  client_.ListGroups([&](const TNntpGroupLine& line) {
    TGroupListRecord record;
    if (Take(line, onGroup, record)) {
      // Each record is estimated at its name plus six bytes, and only this estimate decides when a
      // batch is flushed.
      batchBytes += record.Name.size() + 6;
      batch.push_back(std::move(record));
      if (batchBytes >= kBatchBytes) flush();
    }
    stopped = stop_;
    return !stopped;
  });
  // A stopped listing returns without the final flush and without Commit.
  if (stopped) return false;
  flush();
  file.Commit(false);
  return true;
}

bool TGroupListDownload::ListNew(const TProgress& onGroup) {
  std::vector<TGroupListRecord> fresh;
  bool stopped = false;
  client_.ListNewGroups(server_.Date, [&](const TNntpGroupLine& line) {
    TGroupListRecord record;
    if (Take(line, onGroup, record)) fresh.push_back(std::move(record));
    stopped = stop_;
    return !stopped;
  });
  if (stopped) return false;
  // New groups are added to the existing file instead of replacing it. Nothing is written when the
  // listing was stopped.
  TGroupListFile::Append(path_, fresh);
  return true;
}

bool TGroupListDownload::Record(TXuXmlElem& hosts, double now) const {
  const TXuXmlElems& entries = hosts.Elems();
  for (int i = 0; i < entries.Count(); ++i) {
    TXuXmlProps& props = entries.Item(i).Props();
    // Only an entry whose Id and Address both match is updated. The first match is used, and false
    // means no entry matched.
    if (props.ReadString("Id", "") != server_.Id ||
        props.ReadString("Address", "") != server_.Address)
      continue;
    for (const auto& [name, value] :
         {std::pair{"File", FileName()}, std::pair{"Date", DateTimeToText(now)}}) {
      // Each property is overwritten when present and added otherwise.
      if (TXuXmlProp* prop = props.Find(name)) {
        prop->Value = value;
      } else {
        props.Add(name, value);
      }
    }
    return true;
  }
  return false;
}
