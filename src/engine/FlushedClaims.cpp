/*
 * Keeps a queue of claim snapshots, one per save from Note. The writer's thread sets a snapshot's
 * shared flag once its flush ends. On the main thread, TakeFlushed moves the claims of flushed
 * snapshots into flushed_. Use hands each open download the claim that still fits its file, and
 * Release withdraws it.
 */
#include "engine/FlushedClaims.h"

#include <set>

#include "engine/OutputFile.h"

std::function<void()> TSFlushedClaims::Note(const std::vector<TSDownload*>& open) {
  TakeFlushed();
  // Only open files are claimed from here: the others' entries are of no later use.
  std::set<std::string> ids;
  for (const TSDownload* record : open) ids.insert(record->Id);
  // Flushed claims of downloads no longer open are forgotten.
  std::erase_if(flushed_, [&](const auto& entry) { return ids.count(entry.first) == 0; });
  // Forgetting the oldest unflushed save only leaves an older claim in use.
  if (inFlight_.size() >= kMaxInFlight) inFlight_.pop_front();
  TSnapshot snapshot{std::make_shared<std::atomic<bool>>(false), {}};
  for (const TSDownload* record : open) snapshot.claims.emplace_back(record->Id, record->Claim());
  auto flushed = snapshot.flushed;
  inFlight_.push_back(std::move(snapshot));
  // The call holds its own pointer to the flag, so it can still run after its snapshot has left
  // the queue; it then changes nothing.
  return [flushed] { *flushed = true; };
}

void TSFlushedClaims::TakeFlushed() {
  size_t newest = 0;
  // Flags [false, true, false] give newest 2. The first snapshot is dropped unused, the second's
  // claims are taken, and the third stays. A later snapshot's claim replaces an earlier one's.
  for (size_t i = 0; i < inFlight_.size(); ++i) {
    if (*inFlight_[i].flushed) newest = i + 1;
  }
  for (size_t i = 0; i < newest; ++i) {
    TSnapshot& snapshot = inFlight_.front();
    if (*snapshot.flushed) {
      for (auto& [id, claim] : snapshot.claims) flushed_[id] = std::move(claim);
    }
    inFlight_.pop_front();
  }
}

void TSFlushedClaims::Use(const std::vector<TSDownload*>& open) {
  TakeFlushed();
  for (TSDownload* record : open) {
    const auto found = flushed_.find(record->Id);
    const bool valid =
        found != flushed_.end() && found->second.Opening == record->Output->Opening();
    record->SaveClaim(valid ? &found->second : &none_);
  }
}

void TSFlushedClaims::Release(const std::vector<TSDownload*>& open) {
  for (TSDownload* record : open) record->SaveClaim(nullptr);
}
