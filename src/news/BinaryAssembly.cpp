#include "news/BinaryAssembly.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/ClassSucker.h"
#include "engine/ClassDownload.h"
#include "news/BinaryLineMachine.h"
#include "news/ClassNntpBinaries.h"
#include "news/PartMarker.h"
#include "news/SpoolFile.h"
#include "news/SpoolLayout.h"
#include "platform/DemangledName.h"

namespace {

void Decode(TSucker& sucker, const std::string& spool, const std::string& dir,
            std::vector<TSpoolRecord>& records, const std::vector<const TSpoolRecord*>& slots,
            const std::string& url) {
  sucker.Log("NNTP Decoding Binaries: " + url, true);
  std::vector<std::string> files;
  for (const TSpoolRecord* slot : slots) files.push_back(dir + std::to_string(slot->Article));
  TSNntpBinaries::Start(sucker, std::move(files), sucker.DownloadDir(), url, nullptr);
  // Every fetched record of the binary is used now, later copies of a part included.
  const TSpoolRecord& first = *slots.front();
  for (TSpoolRecord& record : records) {
    const bool slot = std::find(slots.begin(), slots.end(), &record) != slots.end();
    const bool copy = slots.size() > 1 && record.State == ssFetched && record.Name == first.Name &&
                      record.PartCount == first.PartCount;
    if (slot || copy) {
      record.State = ssUsed;
      TSpoolFile::Rewrite(spool, record);
    }
  }
  if (slots.size() > 2) TSpoolFile::Compact(spool);
  sucker.Log("NNTP Decoding Binaries End: " + url, true);
}

}  // namespace

void TBinaryAssembly::HandleBinaries(TSucker& sucker, const std::string& subject, int64_t article,
                                     const std::string& url, const std::string& articleFile) {
  sucker.Log("NNTP Handle Binaries: " + url, true);
  try {
    const std::string spool = TSpoolLayout::LocalSpool(sucker.SpoolDir());
    const TPartMarker marker = TPartMarker::Parse(subject);
    if (!TSpoolFile::Fits(article)) throw std::out_of_range("article number out of range");
    TSpoolRecord added;
    added.State = ssFetched;
    added.Article = static_cast<int32_t>(article);
    added.PartCount = marker.Count;
    added.PartNumber = marker.Part;
    added.Name = marker.Name;
    TSpoolFile::Append(spool, added);
    const int64_t count = std::max<int32_t>(marker.Count, 1);
    if (count > TBinaryLineMachine::kMaxParts)
      throw std::length_error("a binary of " + std::to_string(count) + " parts");
    std::vector<TSpoolRecord> records = TSpoolFile::Read(spool);
    const std::string dir = DirectoryPart(articleFile);
    if (count < 2) {
      for (TSpoolRecord& record : records) {
        if (record.State == ssFetched &&
            (record.Name == marker.Name || record.Article == article)) {
          Decode(sucker, spool, dir, records, {&record}, url);
          return;
        }
      }
    } else {
      std::vector<const TSpoolRecord*> slots(static_cast<size_t>(count), nullptr);
      int64_t filled = 0;
      for (const TSpoolRecord& record : records) {
        if (record.State != ssFetched || record.Name != marker.Name ||
            record.PartCount != marker.Count || record.PartNumber < 1 ||
            record.PartNumber > count || slots[record.PartNumber - 1]) {
          continue;
        }
        slots[record.PartNumber - 1] = &record;
        if (++filled == count) {
          Decode(sucker, spool, dir, records, slots, url);
          return;
        }
      }
    }
  } catch (const std::exception& e) {
    sucker.Log("NNTP Binaries: " + platform::DemangledName(typeid(e)) + ": " + e.what());
  }
  sucker.Log("NNTP Handle Binaries End: " + url, true);
}
