#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/RateWindow.h"
#include "core/SObject.h"
#include "engine/ClassIdList.h"
#include "engine/DownloadPart.h"
#include "engine/OutputFile.h"

class TXuXmlElem;
class TXuXmlElems;
class TCatSucker;
class TDownThread;

// Download status values, as stored.
enum : uint8_t {
  dsWaiting = 1,
  dsActive = 2,
  dsPaused = 3,
  dsDone = 4,
  dsCancelled = 5,
  dsFailed = 6,
};

// Download priorities.
enum : uint16_t {
  prIdle = 1,
  prBelowNormal = 10,
  prNormal = 100,
  prAboveNormal = 1000,
  prTopMost = 10000,
};

class TSProject;

// One file to fetch: what, where to, how far, and how it is scheduled. Lives on the main
// thread; transfers reach it only through the main loop.
class TSDownload : public TSObject {
 public:
  TSDownload();
  ~TSDownload() override;

  uint32_t Speed = 0;
  int64_t Size = 0;
  int64_t Progress = 0;
  std::string Filename;
  std::string Url;
  uint16_t Priority = prNormal;
  uint8_t Status = dsWaiting;
  int32_t RoundRobin = 1;
  std::string Name;
  std::string Id;
  std::string Login;
  std::string Password;
  double RemoteDate;
  double UpdateReference = 0;
  bool Resumable = false;
  bool FileClaimed = false;
  // Why the last transfer failed, in a few words ("404 Not Found", "connection refused").
  std::string ErrorText;
  // The retries of the current run: how many were made, how many the settings allow, the wait
  // before the next one and when it starts (0: none is waiting).
  int32_t RetryCount = 0;
  int32_t RetryLimit = 0;
  int32_t RetryWait = 0;
  double NextRetry = 0;
  // Never null nor replaced: the transfer threads write through it while it is open.
  const std::unique_ptr<TSOutputFile> Output = std::make_unique<TSOutputFile>();
  // Counted in its scheduler's ActiveCount: a record leaves the count exactly once, whether it
  // stops, fails or leaves the list.
  bool CountedActive = false;
  // The project the record belongs to (null for a plain download): the project counts its
  // bytes, and records, analyses and releases it when it ends. ProjectId and StartPoint stay
  // valid for the schedulers and the crawl.
  TSProject* Project = nullptr;
  int ProjectId = 0;
  std::string StartPoint;
  // The running transfers, and what remains to fetch.
  TSIdList Threads;
  TSParts Parts;

  // What a save claims of the record: its parts and progress, for one opening of its file.
  struct TClaim {
    TSParts Parts;
    int64_t Progress = 0;
    uint64_t Opening = 0;
  };
  TClaim Claim() const;
  // While set, SaveToXml writes this claim instead of the current parts and progress.
  void SaveClaim(const TClaim* claim) { savedClaim_ = claim; }

  // Where a record came from, as its history entry keeps it: the page that linked to it and
  // how deep in the followed links it was found.
  struct TOrigin {
    std::string Referer;
    int32_t LevelIn = 0;
    int32_t LevelOut = 0;
  };

  // "Http", "Ftp" or "Nntp": the stored type.
  virtual const char* TypeName() const = 0;
  virtual TCatSucker& Scheduler() const = 0;
  virtual TOrigin Origin() const { return {}; }

  virtual std::string GetTimeLeft();
  virtual void SetRemoteDate(double date);
  virtual int GetPercent() const;
  virtual void SetResumable(bool resumable);
  virtual void SetUrl(const std::string& url);
  // Joins the project (null: none): its credentials, and a local name under its save path.
  virtual void SetProject(TSProject* project);
  virtual uint32_t GetSpeed() const;
  virtual void SetSize(int64_t bytes);
  virtual void SetProgress(int64_t bytes);
  virtual void SetPriority(uint16_t priority);
  virtual void SetStatus(uint8_t status);
  virtual std::string GetServerUrl() const;
  virtual std::string GetBaseUrl() const;
  virtual void Changed();
  virtual bool LoadFromXml(const TXuXmlElem& elem);
  // Appends this record's "Download" element to `parent` and returns it.
  virtual TXuXmlElem& SaveToXml(TXuXmlElems& parent) const;
  virtual void Start();
  virtual std::string UrlToFile(const std::string& url);
  virtual void Stop();
  virtual void AddProgress(int64_t delta);

  // Called for the transfer threads on the main thread: `bytes` written into the file from the
  // part's start on are no longer missing; `Rewind` gives bytes back to a part that must fetch
  // them again.
  void Advance(TSPart& part, int64_t bytes);
  void Rewind(TSPart& part, int64_t bytes);
  // Ends an active download as failed because its file cannot take the bytes (full disk, I/O
  // error, size limit), with the system's reason; the part still counts those bytes missing.
  void FailOnFile(const std::system_error& error);
  // From a transfer thread: retry number `retry` starts in `waitSeconds` after a failure for
  // `reason` (logged), or, with `retry` 0, a retry has begun.
  void NoteRetry(int retry, int limit, int waitSeconds, const std::string& reason);

  // Cuts the open file to `size` when it is longer (0: a transfer starts over from its first
  // byte); false when the file refused, the download then failed (FailOnFile).
  bool SizeOutput(int64_t size);
  // At the end of a transfer: cut to Size, or to the bytes that arrived when no size was told.
  bool CutOutputToDownload();

  void BeginUpdate() { updating_ = true; }
  void EndUpdate();
  void SetName(const std::string& name);
  void OpenOutput();
  // Where the bytes live until the download is done and its size verified: beside the final
  // name, so an unfinished file never passes for a whole one.
  std::string PartPath() const { return Filename + kPartSuffix; }
  // Gives the finished file its final name: never over a file that appeared meanwhile (a
  // "Copy (n) of" name then), except the copy an update replaces, a project's own file, or
  // with AvoidCollisions off. False when the size is wrong or the name cannot be given; the
  // download has then failed.
  bool PublishFile();
  // Removes the partial file: nothing arrived, or the user let it go.
  void DeletePartFile();
  // True when a stop came between naming the finished file and saving the list: the file
  // under the final name (of the told size, when one was told) is this record's own.
  bool PublishedBeforeTheStop();
  // A Check for Update record (UpdateReference set) holds the user's own copy in Filename: it
  // is opened, resized or deleted only once the server's date is known to be newer.
  bool MayTouchFile() const { return UpdateReference == 0 || updateNewer_; }

  static constexpr const char* kPartSuffix = ".part";

  // One step up the priority ladder; the top and unknown values stay.
  static uint16_t NextPriority(uint16_t priority);

 protected:
  // News jobs name their files themselves and keep out of the history.
  virtual bool IsNews() const { return false; }
  // What SaveToXml writes as the parts: the current ones or the claim in use.
  const TSParts& PartsToSave() const { return savedClaim_ ? savedClaim_->Parts : Parts; }
  // The common end of the local-path rules: the directory (this record's own, else the
  // download directory), cleaning, and a "Copy (n) of" name when the file exists and
  // `avoidCollision` allows. For the record's own URL an empty Filename takes the result.
  std::string LocalPath(const std::string& logPrefix, const std::string& url,
                        const std::string& fileName, bool avoidCollision);

  // Lists the thread and starts it; when it ends (not aborted) and has left Threads, `ended`
  // runs on the main thread with the thread's part still as the thread left it.
  void LaunchThread(TDownThread* thread, int priority, std::function<void(TDownThread&)> ended);
  // Lets every transfer go: each forgets this record and stops; no part stays in use.
  virtual void StopThreads();
  // What a thread's end means once its protocol has had its say.
  enum class TPartsState { Failed, AllIn, MoreToFetch, Inactive };
  // The part is dropped when fetched, else offered again from its first missing byte (its
  // progress counts only bytes in the file); a failed thread fails the download with its error.
  TPartsState SettlePart(TDownThread& thread);

 private:
  using Clock = std::chrono::steady_clock;

  std::string NextCopyName(int& n);
  // Lists of earlier versions kept the bytes under the final name: they move to the partial
  // name before the file is opened again.
  void AdoptOldPartial();
  // The folder the user chose for this file: no symbolic link below it is followed.
  std::string OutputFolder() const;
  void EnsureDirectory();
  void EndStatus();

  const TClaim* savedClaim_ = nullptr;
  TSpeedMeter speed_{TSpeedMeter::kTransferSpan, TSpeedMeter::kTransferRestart};
  bool updating_ = false;
  bool updateNewer_ = false;
  // False for a record of a list saved before partial files had a name of their own.
  bool partNamed_ = true;
  int32_t lastTimeLeft_ = 0;
  std::string timeLeftText_;
  Clock::time_point timeLeftTime_{};
};

// A status in a word: "waiting", "downloading", "paused", "done", "cancelled", "failed".
const char* StatusWord(uint8_t status);
// Name part of a local path (after the last "/").
std::string FileNamePart(const std::string& path);
// `dir` + "Copy (n) of " + `name`, in the current language.
std::string CopyName(const std::string& dir, int n, const std::string& name);
// Whether `fileName` is `name` itself or one of its "Copy (n) of" names.
bool IsNameOrCopyOf(const std::string& fileName, const std::string& name);
// Whether a file, or the partial file of a download to that name, takes the name.
bool NameTaken(const std::string& path);
// Directory part of a local path, with its trailing "/".
std::string DirectoryPart(const std::string& path);
