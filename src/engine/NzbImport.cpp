/*
 * Turns an NZB file into news downloads. Add loads the NZB and copies it into the spool. It then
 * adds one TSDNntp record per file entry, each pointing to that copy by index and sharing one
 * download folder named after the copy's base. It saves and kicks the schedulers once at the end.
 * AddOrSay reports NZB errors to the log, the hint line and stderr. Finished deletes the spool
 * copy once no other record uses it. Settings builds fetch settings from the server list and the
 * options.
 */
#include "engine/NzbImport.h"

#include <algorithm>
#include <cstdio>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "engine/ClassDNntp.h"
#include "news/NzbJob.h"

bool TNzbImport::IsNzbName(const std::string& text) {
  // Excludes URLs and needs more than the bare ".nzb". The test ignores case, so "Show.NZB"
  // counts.
  return text.find("://") == std::string::npos && text.size() > 4 &&
         LowerCase(text.substr(text.size() - 4)) == ".nzb";
}

int TNzbImport::Add(TSucker& sucker, const std::string& path) {
  // When Load throws, nothing is copied or added.
  const TNzbFile nzb = TNzbFile::Load(path);
  std::string base;
  const std::string copy = TNzbJob::CopyToSpool(path, sucker.SpoolDir(), base);
  const std::string folder = sucker.DownloadDir() + base + "/";
  for (size_t i = 0; i < nzb.Files.size(); ++i) {
    const TNzbEntry& entry = nzb.Files[i];
    auto record = std::make_unique<TSDNntp>();
    record->Nzb = copy;
    record->NzbIndex = static_cast<int>(i);
    record->NzbFolder = folder;
    // The first segment names the file for the user; the record is found by Nzb and NzbIndex.
    record->SetUrl("news:" + entry.Segments.front().MessageId);
    const std::string name = entry.QuotedName();
    // Uses the name quoted in the entry when it has one, otherwise the whole subject.
    record->Name = name.empty() ? entry.Subject : name;
    for (const TNzbSegment& segment : entry.Segments) record->Size += segment.Bytes;
    // No segment is marked done yet, so every range still missing becomes a part. Last is
    // inclusive: First 0 and Last 9 give Start 0 and Length 10.
    for (const TNzbRange& range :
         TNzbFetch::MissingRanges(entry, std::vector<bool>(entry.Segments.size(), false)))
      record->Parts.push_back({range.First, range.Last - range.First + 1, false});
    record->Priority = static_cast<uint16_t>(sucker.Options.DownloadPriority);
    // The reference is taken before the move empties `record`.
    TSDNntp& added = *record;
    sucker.NntpScheduler.Downloads.AddUnique(std::move(record));
    sucker.Log("NZB: " + path + " => " + added.Name);
    sucker.DownloadChanged(added);
  }
  // One save and one kick for the whole NZB, not one per file.
  sucker.SaveSoon();
  sucker.KickSchedulers();
  return static_cast<int>(nzb.Files.size());
}

bool TNzbImport::AddOrSay(TSucker& sucker, const std::string& path) {
  try {
    // Only ENzbError is turned into a message; other exceptions reach the caller.
    Add(sucker, path);
    return true;
  } catch (const ENzbError& e) {
    const std::string line = path + ": " + e.what();
    sucker.Log("NZB refused: " + line);
    sucker.Hint(line);
    std::fprintf(stderr, "morvex: %s\n", line.c_str());
    return false;
  }
}

void TNzbImport::Finished(TSucker& sucker, const TSDNntp& record) {
  const TSDownloads& list = sucker.NntpScheduler.Downloads;
  for (int i = 0; i < list.Count(); ++i) {
    const auto* other = dynamic_cast<const TSDNntp*>(&list.Item(i));
    if (other && other != &record && other->Nzb == record.Nzb) return;
  }
  // Reached only by the last record of this NZB. The file's removal result is not checked.
  std::remove(record.Nzb.c_str());
}

TNzbFetch::TSettings TNzbImport::Settings(const TSucker& sucker) {
  TNzbFetch::TSettings settings;
  const TXuXmlElems& hosts = sucker.NntpHosts.Elems();
  for (int i = 0; i < hosts.Count(); ++i) {
    // 4 connections when unset, held within 1 to 50.
    const int64_t connections = hosts.Item(i).Props().ReadInt64("Connections", 4);
    settings.Servers.push_back({TNewsServer::FromElem(hosts.Item(i)),
                                static_cast<int>(std::clamp<int64_t>(connections, 1, 50))});
  }
  // A negative timeout becomes 0.
  settings.TimeoutMs = static_cast<int>(std::max<int64_t>(sucker.Options.NntpTimeOut, 0));
  // A segment is asked for a few times per server; the next server may have it whole.
  settings.Attempts = static_cast<int>(std::clamp<int64_t>(sucker.Options.NntpRetry, 1, 3));
  return settings;
}
