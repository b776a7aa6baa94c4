#include "engine/ClassCatSucker.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<TSDownload> TCatSucker::RemoveById(const std::string& id) {
  auto record = Downloads.RemoveById(id);
  if (record) Uncount(*record);
  return record;
}

void TCatSucker::Uncount(TSDownload& record) {
  if (!record.CountedActive) return;
  record.CountedActive = false;
  SetActiveCount(ActiveCount - 1);
}

void TCatSucker::Account(int64_t bytes) {
  if (bytes <= 0) return;
  Transferred += bytes;
  window_.Account(bytes);
}

int64_t TCatSucker::ProjectedRate(int64_t bytes) const {
  return bytes <= 0 ? 0 : window_.Projected(bytes);
}

TCatSucker::TDelay TCatSucker::ComputeDelay(int64_t bytes) {
  // A cap of 0 would hold every transfer forever: it means no cap.
  if (!CapApplies()) return {};
  const int64_t limit = MaxSpeed * 1000;
  if (ProjectedRate(bytes) > limit) {
    // Held back just as long as the window needs to come down to the cap, 100 ms at most.
    const auto wait = window_.WaitFor(bytes, limit).count();
    return {static_cast<int>(std::clamp<int64_t>(wait, 1, 100)), true};
  }
  Account(bytes);
  return {static_cast<int>(std::min<int64_t>(bytes * 1000 / limit, 60000)), false};
}

void TCatSucker::StartNext(bool dynamic, std::mt19937& random) {
  while (ActiveCount < MaxFiles) {
    TSDownload* record = Downloads.Pick(dynamic, random);
    if (!record) return;
    // Counted before it starts: a start that fails at once gives its slot back.
    record->CountedActive = true;
    ++ActiveCount;
    record->Start();
  }
}

int TCatSucker::FreeSlots(int projectId) const {
  int used = 0;
  for (int i = 0; i < Downloads.Count(); ++i) {
    const TSDownload& record = Downloads.Item(i);
    bool pending = record.Status == dsWaiting || record.Status == dsActive;
    if (pending && record.ProjectId == projectId) ++used;
  }
  return std::max(MaxFiles - used, 0);
}

int TCatSucker::ReceiveBufferSize(int threads) const {
  return CapApplies() ? BufferSize(MaxSpeed, threads) : kUncappedBufferSize;
}

int TCatSucker::BufferSize(int64_t cap, int threads) {
  if (cap <= 0) return 8192;
  const int64_t size = cap * 1024 / std::max(threads, 1);
  return static_cast<int>(std::clamp<int64_t>(size, 1024, 8192));
}
