#pragma once

#include <memory>
#include <string>
#include <vector>

#include "news/NzbFetch.h"

// The download of one NZB by `morvex --once`: each listed file into the download directory
// under a folder named after the NZB. The NZB's copy and the segments still missing stay in the
// spool ("NAME.nzb.state" beside the copy), so a killed run resumes.
class TNzbJob {
 public:
  using TServer = TNzbFetch::TServer;
  using TSettings = TNzbFetch::TSettings;
  using TFileState = TNzbFetch::TFileState;

  // Copies the NZB into spoolDir and starts a job for it; throws ENzbError (nothing is kept).
  static std::unique_ptr<TNzbJob> Create(const std::string& nzbPath, const std::string& spoolDir,
                                         const std::string& downloadDir);
  // The jobs a run left unfinished in spoolDir.
  static std::vector<std::unique_ptr<TNzbJob>> Pending(const std::string& spoolDir);
  // The spool's own copy of the NZB under a free name in "nzb/"; `base` is the NZB's name
  // without ".nzb", fit for a folder. Throws ENzbError when it cannot be copied.
  static std::string CopyToSpool(const std::string& nzbPath, const std::string& spoolDir,
                                 std::string& base);

  const std::string& Name() const { return name_; }
  bool Run(const TSettings& settings) { return fetch_->Run(settings); }
  void Abort() { fetch_->Abort(); }
  std::vector<TFileState> Files() const { return fetch_->Files(); }

 private:
  TNzbJob(std::string statePath, std::string nzbPath, std::string outputDir, TNzbFile nzb);
  void SaveState(const std::vector<TNzbFetch::TKept>& files, bool ended);

  std::string statePath_;
  std::string name_;
  std::unique_ptr<TNzbFetch> fetch_;
};
