#include "news/ProjectSpool.h"

#include "news/RecordBytes.h"

void TProjectSpool::Open(const std::string& path) {
  const std::vector<TSpoolRecord> records = TSpoolFile::Read(path);
  // Creates a missing file; one cut short by a crash is written over from its last whole record.
  recordbytes::WriteAt(path, 0, {}, false);
  path_ = path;
  end_ = TSpoolFile::End(records);
  waiting_ = 0;
  for (const TSpoolRecord& record : records) waiting_ += record.State == ssSeen ? 1 : 0;
  open_ = true;
}

void TProjectSpool::Append(TSpoolRecord& record) {
  TSpoolFile::AppendAt(path_, end_, record);
  end_ = record.Offset + static_cast<int64_t>(record.Length());
  waiting_ += record.State == ssSeen ? 1 : 0;
}

void TProjectSpool::SetState(TSpoolRecord& record, uint8_t state) {
  const uint8_t old = record.State;
  record.State = state;
  TSpoolFile::Rewrite(path_, record);
  if (old == ssSeen && state != ssSeen) --waiting_;
  if (old != ssSeen && state == ssSeen) ++waiting_;
}

std::vector<TSpoolRecord> TProjectSpool::Claim(int wanted) {
  std::vector<TSpoolRecord> claimed;
  if (wanted <= 0) return claimed;
  std::vector<TSpoolRecord> records = Records();
  int usedPassed = 0;
  for (TSpoolRecord& record : records) {
    if (static_cast<int>(claimed.size()) == wanted) break;
    if (record.State == ssUsed) ++usedPassed;
    if (record.State != ssSeen) continue;
    SetState(record, ssInDownload);
    claimed.push_back(record);
  }
  if (usedPassed > kCompactAfter) {
    TSpoolFile::Compact(path_);
    // The records moved: the claimed ones are read for what they hold, never for their place.
    Open(path_);
  }
  return claimed;
}
