#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ProjectEndBox.h"
#include "core/RateWindow.h"
#include "core/SObject.h"
#include "engine/ClassDownloads.h"
#include "history/ClassHistory.h"
#include "project/ClassHandler.h"
#include "project/ClassQueue.h"
#include "project/ClassStartPoints.h"

// How a reopened project goes on: the queue as it was, or rebuilt from its history.
enum class TRestartMode : uint8_t { None = 0, SearchUpdates = 1, RetryBroken = 2 };

enum TProjectStatus : int32_t {
  psAvailable = 1,
  psActive = 2,
  psPaused = 4,
  psDone = 5,
  psCancelled = 6,
};

// A whole site to grab instead of one file: start points, a queue of URLs, its own downloads
// and history, and the handlers run over every file it fetches. Each project lives in its own
// file (".mpf"). Limits are off at 0.
class TSProject : public TSObject {
 public:
  // Larger project files are refused rather than read into memory.
  static constexpr uint64_t kMaxFileBytes = 256ull * 1024 * 1024;

  explicit TSProject(int id);
  ~TSProject() override;
  TSProject(const TSProject&) = delete;
  TSProject& operator=(const TSProject&) = delete;

  int64_t MaxSize = 0;
  int64_t MaxFileSize = 0;  // a file must be strictly smaller
  int32_t MaxFiles = 0;
  int64_t CurrentSize = 0;
  int64_t MinFileSize = 0;  // a file of known size must be strictly larger
  std::string SavePath;
  std::string Name;
  std::string Username;
  std::string Password;
  double MinDate = 0;  // below day 1000: unset
  double MaxDate = 0;
  std::vector<std::string> DenyFormats;    // upper case, with the dot: ".ZIP"
  std::vector<std::string> AcceptFormats;  // empty: every extension
  int32_t CurrentFiles = 0;
  int32_t Priority = 100;
  TSDownloads Downloads;
  std::string FileName;
  int32_t TotalFiles = 0;
  TStartPoints StartPoints;
  int32_t Status = psAvailable;
  std::vector<std::unique_ptr<TSHandler>> Handlers;
  bool SaveFiles = true;
  TSHistory History;
  const int Id;
  TSQueue Queue;
  TRestartMode RestartMode = TRestartMode::None;  // not stored; consumed by the next pass
  // Written into the options' list of projects, so the next start opens it again.
  bool Listed = true;
  // While set, changes raise no notice; set for good once the project is done or cancelled.
  bool Busy = false;
  // What this run could not start, each as "address: reason" (the first kMaxRefusalsKept; the
  // log has them all); each counts as a failed file.
  static constexpr size_t kMaxRefusalsKept = 100;
  std::vector<std::string> Refusals;
  // New start points that gave nothing to fetch, each as "address: reason".
  std::vector<std::string> Skipped;
  // When the running project's file was last written.
  std::chrono::steady_clock::time_point LastSaved = std::chrono::steady_clock::now();

  virtual const char* TypeName() const = 0;

  template <class T>
  T& AddHandler() {
    Handlers.push_back(std::make_unique<T>());
    return static_cast<T&>(*Handlers.back());
  }
  template <class T>
  T* FindHandler() const {
    for (const auto& handler : Handlers) {
      if (auto* found = dynamic_cast<T*>(handler.get())) return found;
    }
    return nullptr;
  }

  // The limits, each at its place in a URL's life.
  bool FormatAccepted(const std::string& extension) const;
  // `download`, when given, is the download whose size is judged.
  virtual bool SizeAccepted(int64_t size, const TSDownload* download = nullptr) const;
  bool DateAccepted(double date) const;
  // A download of unknown size that has already received `bytes` can no longer pass
  // MaxFileSize.
  bool SizeExceeded(int64_t bytes) const;
  // 0 to 100: the furthest of files against MaxFiles, bytes against MaxSize, files against
  // TotalFiles.
  int Progress() const;
  // How many downloads one scheduling pass may start: the free slots, held so that the waiting
  // and running ones (`pending`) and the finished ones never pass MaxFiles.
  int StartBudget(int freeSlots, int pending) const;
  // The first part of a scheduling pass: false when the project may not start anything (neither
  // available nor active). Otherwise a restart rebuilds the queue from the history (for updates
  // every entry not cancelled or holding a copy, each copy dated; only the failed ones for a
  // retry) and each new start point is queued once, through the link collector, and marked
  // processed.
  bool PrepareQueue();
  // Whether the copy holds the entry's file as fetched: a done entry, or one an update found
  // unchanged.
  bool HoldsCopy(const TSHistoryItem& entry) const;
  // Removes every directory under `directory` (itself included) that holds no file and that this
  // project created (MakeDirectory); errors are ignored, as a directory a user still has open
  // may not go.
  void RemoveEmptyDirs(const std::string& directory) const;
  // Why an expert mask of a start point does not compile; empty when every one does.
  std::string MaskErrors() const;

  // --- the cycle (ClassProjectCycle.cpp), on the main thread
  // One scheduling pass: the queue side, then downloads for as many items as the schedulers
  // and MaxFiles allow. A project left with nothing it can start and no download ends here.
  virtual void Execute();
  // available / active / paused run and hold the project's downloads; done and cancelled write
  // the file, let the downloads go and hand the project back to the controller.
  virtual void SetStatus(int32_t status);
  // Hooks of the project's downloads.
  void AddProgress(int64_t bytes);
  // The download's new status is set: the project follows its running downloads between
  // available and active, and takes back the ones that ended.
  virtual void DownloadStatusChanged(TSDownload& download, uint8_t oldStatus);
  void DownloadEnded(TSDownload& download);
  // What the project's downloads apply: a proxy entry's name (empty: none) and the cookies to
  // send; web projects have them.
  virtual bool HasProxy() const { return false; }
  virtual std::string ProxyName() const { return {}; }
  virtual std::vector<std::string> CookieTexts() const { return {}; }
  // Cookies a download of the project received; web projects keep them.
  virtual void AddCookies(const std::vector<std::string>&) {}
  // An HTTP download of the project was redirected: true when the project takes the target
  // itself (the download then ends done, its file left as the project made it); false lets
  // the download follow it.
  virtual bool TakeRedirect(TSDownload&, const std::string&) { return false; }
  // The choices offered when the project ends done, before its file is written; none: no
  // dialog. Each kind offers its own.
  virtual TProjectEndBoxes EndBoxes() { return {}; }
  // Waits for the work a kind of project does on its files in the background (a web project
  // rewrites its pages): before its file is written and when it ends.
  virtual void Settle() {}
  // Bytes per second while downloads run, else 0.
  int64_t CurrentSpeed() const;
  // Raises OnProjectChanged unless Busy.
  void NotifyChanged();
  // Hands the records read from the file to their schedulers; a stored active project is
  // available until one of them runs.
  void AttachDownloads();
  // The project's records still listed in the schedulers.
  std::vector<TSDownload*> LiveDownloads() const;
  int RunningCount() const;
  // Where the file of a URL goes: SavePath, then the host (with its port) and the path's
  // directories, then the name a plain download would give it.
  std::string LocalNameFor(const std::string& url) const;
  // Main thread: makes the folder `dir` of a file of the project, unless this run made it
  // already (a folder removed since is made again when its file is opened); false when it
  // cannot be made.
  bool MakeDirectory(const std::string& dir);
  // Whether anything is still to come: queued URLs or live downloads (and what a kind adds).
  virtual bool HasWorkLeft() const;
  // Called once when the project reaches done or cancelled, after its file was written.
  std::function<void(TSProject&)> OnFinished;

  // False, with the reason in LoadError, when a required element is missing or unreadable.
  virtual bool LoadFromXml(const TXuXmlElem& elem);
  virtual TXuXmlElem& ToXml(TXuXmlElems& parent) const;
  // The whole file as written; readable by its owner only when it holds a password.
  std::string FileText() const;
  // Atomic; to FileName when path is empty. Throws std::system_error.
  void SaveToFile(const std::string& path = {}) const;

  std::string LoadError;

 protected:
  virtual void AnalyseDownload(TSDownload& download);
  // News projects analyse only their small articles and leave the history to extraction.
  virtual bool IsNews() const { return false; }
  static constexpr int64_t kNewsAnalysisLimit = 10240;
  // A fetched file goes to the history, or away when the project keeps no local copy.
  void KeepFile(TSDownload& download);
  // What a kind of project adds to a download made from a queue item.
  virtual void PrepareDownload(TSDownload& /*download*/, const TSQueueItem& /*item*/) {}
  // Held for a whole analysis: handlers of different projects never run at once.
  static std::recursive_mutex& AnalysisLock();

 private:
  void StartDownload(const TSQueueItem& item);
  // Queued addresses no download can fetch (not web or FTP) leave the queue refused.
  void RefuseUnstartable();
  void Refuse(const std::string& url, const std::string& reason);
  // Goes on while files and bytes are left under the limits and work is left; else done.
  void EndUnlessWorkLeft();
  // Queue items of `schemes` become downloads, at most `budget` of them; how many did.
  int StartFromQueue(std::initializer_list<const char*> schemes, int budget);
  void CancelDownloads();
  // The end-of-project dialog, unless WebNoDialog or headless.
  void AskAtEnd();
  // A notice where the local copy is, with a button that opens its folder; none without a copy
  // or a window.
  void ShowCopy();
  void Finish();
  bool Fail(const std::string& reason);
  bool ReadHandlers(const TXuXmlElem& elem);

  // The project history's entry of the URL (by UrlKey), added when there is none.
  TSHistoryItem& HistoryEntryFor(const std::string& url);

  TSpeedMeter speed_{20, 10};
  // UrlKey of each history entry, for the entries up to `indexed_`.
  std::unordered_map<std::string, TSHistoryItem*> historyIndex_;
  size_t indexed_ = 0;
  // Folders known to be there in this run, and those of them this run created: they hold no
  // file of an earlier one.
  std::unordered_set<std::string> madeDirs_;
  std::unordered_set<std::string> freshDirs_;
  // Every folder this project created since it was opened: the only ones it may remove. Kept
  // without a final "/" (DirKey).
  std::unordered_set<std::string> createdDirs_;
  static std::string DirKey(std::string path);
};
