#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ClassDownThread.h"
#include "news/NzbFetch.h"

class TSDNntp;

// The transfer of one file of an NZB: its missing segments over the servers' pooled
// connections (TNzbFetch), the record told a few times a second how far it is.
class TSDNzbThread : public TDownThread {
 public:
  TSDNzbThread(int id, TSDNntp* record);
  ~TSDNzbThread() override;

  // Main thread: the record takes the segments still missing, the file's paths, its size and
  // the bytes written since the last call.
  void Apply(TSDNntp& record);
  // Main thread, once ended: how much is missing and why, in a line.
  std::string Incompleteness() const;

 protected:
  void Execute() override;
  void CutConnection() override;
  TAttemptEnd Attempt() override;

 private:
  // Copies what the run needs from the record and the options; false without a record.
  bool TakeSettings();
  void Keep(const TNzbFetch::TKept& kept);
  void Publish();

  std::string nzbPath_;
  size_t index_ = 0;
  std::string folder_;
  TNzbFetch::TKept resumed_;
  TNzbFetch::TSettings settings_;
  std::unique_ptr<TNzbFetch> fetch_;  // set under connectionMutex_
  std::mutex keptLock_;
  TNzbFetch::TKept kept_;
  bool keptNew_ = false;
  int64_t applied_ = 0;  // bytes of this run the record has counted
  std::vector<TNzbFetch::TFileState> ended_;
  std::mutex doneLock_;
  std::condition_variable doneWake_;
};
