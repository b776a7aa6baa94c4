/*
 * Records each fetched news article in the local spool file and starts extraction once every part
 * of its binary is recorded. HandleBinaries appends the new record and reads the whole spool back.
 * FindWhole then looks for a complete set, and the part files go to an extraction thread in part
 * order. MarkUsed rewrites those records as used, so they are not assembled again. A
 * std::exception is logged rather than passed on.
 */
#include "news/BinaryAssembly.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/ClassSucker.h"
#include "engine/ClassDownload.h"
#include "news/BinaryLineMachine.h"
#include "news/ClassNntpBinaries.h"
#include "news/PartMarker.h"
#include "news/SpoolLayout.h"
#include "platform/DemangledName.h"

std::vector<TSpoolRecord*> TBinaryAssembly::FindWhole(std::vector<TSpoolRecord>& records,
                                                      const TPartMarker& marker, int64_t article) {
  // A count of 0 or less means a single article, and the limit is checked before the slot vector
  // is sized from the count.
  const int64_t count = std::max<int32_t>(marker.Count, 1);
  if (count > TBinaryLineMachine::kMaxParts)
    throw std::length_error("a binary of " + std::to_string(count) + " parts");
  // For a single article the earliest fetched record with the same name or article number wins;
  // the record just appended always matches by number.
  if (count < 2) {
    for (TSpoolRecord& record : records) {
      if (record.State == ssFetched && (record.Name == marker.Name || record.Article == article))
        return {&record};
    }
    return {};
  }
  // Each part number has one slot, and a record fills only an empty one, so the earlier copy of a
  // part wins. For example, count 3 with parts 2, 1, 2, 3 fills slots 2 and 1, skips the second 2,
  // fills slot 3 and returns.
  std::vector<TSpoolRecord*> slots(static_cast<size_t>(count), nullptr);
  int64_t filled = 0;
  for (TSpoolRecord& record : records) {
    if (record.State != ssFetched || record.Name != marker.Name ||
        record.PartCount != marker.Count || record.PartNumber < 1 || record.PartNumber > count ||
        slots[record.PartNumber - 1]) {
      continue;
    }
    slots[record.PartNumber - 1] = &record;
    if (++filled == count) return slots;
  }
  return {};
}

void TBinaryAssembly::MarkUsed(std::vector<TSpoolRecord>& records,
                               const std::vector<TSpoolRecord*>& parts,
                               const std::function<void(const TSpoolRecord&)>& rewrite) {
  // Every fetched record of the binary is used now, later copies of a part included.
  const TSpoolRecord& first = *parts.front();
  const std::string name = first.Name;
  const int32_t count = first.PartCount;
  for (TSpoolRecord& record : records) {
    const bool part = std::find(parts.begin(), parts.end(), &record) != parts.end();
    // Other copies by name are marked only for binaries of more than one part; a single article
    // marks just the record found.
    const bool copy = parts.size() > 1 && record.State == ssFetched && record.Name == name &&
                      record.PartCount == count;
    if (part || copy) {
      record.State = ssUsed;
      rewrite(record);
    }
  }
}

void TBinaryAssembly::HandleBinaries(TSucker& sucker, const std::string& subject, int64_t article,
                                     const std::string& url, const std::string& articleFile) {
  sucker.Log("NNTP Handle Binaries: " + url, true);
  try {
    const std::string spool = TSpoolLayout::LocalSpool(sucker.SpoolDir());
    const TPartMarker marker = TPartMarker::Parse(subject);
    // This check comes before the number is narrowed into the record's 32-bit article field.
    if (!TSpoolFile::Fits(article)) throw std::out_of_range("article number out of range");
    TSpoolRecord added;
    added.State = ssFetched;
    added.Article = static_cast<int32_t>(article);
    added.PartCount = marker.Count;
    added.PartNumber = marker.Part;
    added.Name = marker.Name;
    // The record is appended before the spool is read back, so the new article takes part in its
    // own search.
    TSpoolFile::Append(spool, added);
    std::vector<TSpoolRecord> records = TSpoolFile::Read(spool);
    const std::vector<TSpoolRecord*> parts = FindWhole(records, marker, article);
    if (!parts.empty()) {
      sucker.Log("NNTP Decoding Binaries: " + url, true);
      const std::string dir = DirectoryPart(articleFile);
      std::vector<std::string> files;
      for (const TSpoolRecord* part : parts) files.push_back(dir + std::to_string(part->Article));
      TSNntpBinaries::Start(sucker, std::move(files), sucker.DownloadDir(), url, nullptr, "");
      MarkUsed(records, parts,
               [&spool](const TSpoolRecord& record) { TSpoolFile::Rewrite(spool, record); });
      if (parts.size() > 2) TSpoolFile::Compact(spool);
      sucker.Log("NNTP Decoding Binaries End: " + url, true);
      return;
    }
  } catch (const std::exception& e) {
    // The exception is logged with its demangled type, and the end line below is still written. A
    // successful decode returns earlier with its own end line.
    sucker.Log("NNTP Binaries: " + platform::DemangledName(typeid(e)) + ": " + e.what());
  }
  sucker.Log("NNTP Handle Binaries End: " + url, true);
}
