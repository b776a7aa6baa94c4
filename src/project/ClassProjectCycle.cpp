#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "core/UrlPasswords.h"
#include "engine/ClassDFtp.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassUtils.h"
#include "net/UrlControls.h"
#include "platform/DesktopOpen.h"
#include "platform/NoFollowPath.h"
#include "project/ClassProject.h"
#include "project/UrlKey.h"

std::recursive_mutex& TSProject::AnalysisLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::vector<TSDownload*> TSProject::LiveDownloads() const {
  std::vector<TSDownload*> live;
  Sucker()->ForEachDownload([this, &live](TSDownload& record) {
    if (record.Project == this) live.push_back(&record);
  });
  return live;
}

int TSProject::RunningCount() const {
  int running = 0;
  for (const TSDownload* record : LiveDownloads()) running += record->Status == dsActive ? 1 : 0;
  return running;
}

std::string TSProject::LocalNameFor(const std::string& url) const {
  const std::string base = TSUtils::UrlWithoutQuery(url);
  const std::string query = url.substr(base.size());
  std::string rest = base;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) rest.erase(0, scheme + 3);
  // "host:port" as a folder name that keeps the port.
  size_t colon = rest.find(':');
  if (colon != std::string::npos && colon < rest.find('/')) rest[colon] = '_';
  std::string path = TSUtils::CleanLocalPath(rest);
  if (path.empty() || rest.ends_with('/') || rest.find('/') == std::string::npos) {
    path += path.empty() || path.ends_with('/') ? "index.html" : "/index.html";
  }
  if (!query.empty()) {
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    path = path.substr(0, name) + TSDHttp::WithQueryDigest(path.substr(name), query);
  }
  std::string dir = SavePath;
  if (!dir.empty() && !dir.ends_with('/')) dir += '/';
  return dir + path;
}

void TSProject::Execute() {
  TSucker& sucker = *Sucker();
  sucker.Log("Project Execute: " + Name, true);
  if (!PrepareQueue()) return;
  RefuseUnstartable();
  int pending = 0;
  for (const TSDownload* record : LiveDownloads()) {
    pending += record->Status == dsWaiting || record->Status == dsActive ? 1 : 0;
  }
  // https is fetched by the same scheduler as http; what one scheduler starts counts against
  // MaxFiles for the next.
  pending +=
      StartFromQueue({"http", "https"}, StartBudget(sucker.WebScheduler.FreeSlots(Id), pending));
  StartFromQueue({"ftp"}, StartBudget(sucker.FtpScheduler.FreeSlots(Id), pending));
  sucker.Log("Project Execute end: " + Name, true);
  // No download of it is left to end it: a pass that queued nothing startable ends it here.
  if (LiveDownloads().empty()) EndUnlessWorkLeft();
}

void TSProject::RefuseUnstartable() {
  while (std::unique_ptr<TSQueueItem> item = Queue.TakeOther({"http", "https", "ftp"})) {
    Refuse(item->Url(), "not a web or FTP address");
  }
}

void TSProject::Refuse(const std::string& url, const std::string& reason) {
  const std::string shown = MaskUrlPasswords(EncodeControlChars(url));
  Sucker()->Log("Project " + Name + ": " + shown + " not fetched: " + reason);
  if (Refusals.size() < kMaxRefusalsKept) Refusals.push_back(shown + ": " + reason);
  ++CurrentFiles;
}

int TSProject::StartFromQueue(std::initializer_list<const char*> schemes, int budget) {
  const bool binaryFirst = Sucker()->Options.BinaryFirst;
  int started = 0;
  for (const char* scheme : schemes) {
    while (started < budget) {
      std::unique_ptr<TSQueueItem> item = Queue.Take(scheme, binaryFirst);
      if (!item) break;
      StartDownload(*item);
      ++started;
    }
  }
  return started;
}

void TSProject::StartDownload(const TSQueueItem& item) {
  TSucker& sucker = *Sucker();
  TSDownload* record = sucker.AddDownload(item.Url(), item.Referer, true);
  if (!record) {
    const std::string why = ControlCharRefusal(Trim(item.Url()));
    Refuse(item.Url(), why.empty() ? "not accepted as a download" : why);
    return;
  }
  record->BeginUpdate();
  record->SetPriority(static_cast<uint16_t>(Priority > 0 ? Priority : prNormal));
  record->SetProject(this);
  if (record->Name.empty()) record->Name = FileNamePart(record->Filename);
  record->StartPoint = item.StartPoint;
  record->UpdateReference = item.MinDate;
  if (auto* http = dynamic_cast<TSDHttp*>(record)) {
    http->LevelIn = item.LevelIn;
    http->LevelOut = item.LevelOut;
  }
  PrepareDownload(*record, item);
  // The path is the project's: never swapped for a "Copy of" name.
  record->FileClaimed = true;
  // A file left by an earlier run is fetched again from its start: written over in place, a
  // shorter body would keep the old tail.
  // A directory's listing has no file: the name is that of a file of the site.
  // A folder this run made holds no such file.
  const std::string dir = DirectoryPart(record->Filename);
  if (!dir.empty()) MakeDirectory(dir);
  if (!freshDirs_.count(dir) && item.MinDate == 0 && !TSDFtp::IsDirectoryUrl(record->Url)) {
    platform::UnlinkBelow(SavePath, record->Filename);
  }
  record->EndUpdate();
}

bool TSProject::MakeDirectory(const std::string& dir) {
  if (madeDirs_.count(dir)) return true;
  // The folders missing on the way down to it are the ones this project creates.
  std::vector<std::string> missing;
  std::error_code ec;
  for (std::filesystem::path at = dir;
       !at.empty() && at != at.parent_path() &&
       !std::filesystem::exists(std::filesystem::symlink_status(at, ec));
       at = at.parent_path())
    missing.push_back(DirKey(at.string()));
  // A link planted below the save path leads nowhere: the site's folders are made and entered
  // one by one without following one.
  bool made = false;
  if (!platform::MakeFoldersBelow(SavePath, dir, made)) return false;
  if (made) freshDirs_.insert(dir);
  createdDirs_.insert(missing.begin(), missing.end());
  madeDirs_.insert(dir);
  return true;
}

void TSProject::AttachDownloads() {
  // Active only means something while its downloads run: none does yet.
  if (Status == psActive) Status = psAvailable;
  while (Downloads.Count() > 0) {
    std::unique_ptr<TSDownload> record = Downloads.RemoveById(Downloads.Item(0).Id);
    record->Project = this;
    record->ProjectId = Id;
    record->Scheduler().Downloads.AddUnique(std::move(record));
  }
}

void TSProject::AddProgress(int64_t bytes) {
  CurrentSize += bytes;
  if (bytes > 0) speed_.Add(bytes);
  NotifyChanged();
}

int64_t TSProject::CurrentSpeed() const {
  return RunningCount() > 0 ? speed_.Speed() : 0;
}

void TSProject::NotifyChanged() {
  if (Busy) return;
  Busy = true;
  Sucker()->ProjectChanged(*this);
  Busy = false;
}

void TSProject::DownloadStatusChanged(TSDownload& download, uint8_t oldStatus) {
  if (download.Status == oldStatus || Status == psCancelled) return;
  // Stored directly: the side effects of SetStatus belong to the user's changes only.
  const int running = RunningCount();
  if (running == 0 && Status == psActive) Status = psAvailable;
  if (running > 0 && Status == psAvailable) Status = psActive;
  NotifyChanged();
  if (download.Status == dsDone || download.Status == dsCancelled || download.Status == dsFailed) {
    DownloadEnded(download);
  }
}

TSHistoryItem& TSProject::HistoryEntryFor(const std::string& url) {
  // Entries are only ever appended: the index follows them from where it stopped.
  const auto& entries = History.Entries();
  if (indexed_ > entries.size()) {
    historyIndex_.clear();
    indexed_ = 0;
  }
  for (; indexed_ < entries.size(); ++indexed_) {
    historyIndex_[UrlKey(entries[indexed_]->Url)] = entries[indexed_].get();
  }
  // Paths keep their letter case: a.html and A.html are two entries.
  const std::string key = UrlKey(url);
  auto found = historyIndex_.find(key);
  if (found != historyIndex_.end()) return *found->second;
  TSHistoryItem& entry = History.Add();
  historyIndex_[key] = &entry;
  indexed_ = History.Entries().size();
  return entry;
}

void TSProject::DownloadEnded(TSDownload& download) {
  TSucker& sucker = *Sucker();
  sucker.Log("Project Download Terminate: " + download.Url, true);
  // An update that left the copy as it was (the server had nothing newer): the file is still
  // done, and the next update compares against the same copy.
  const bool copyKept = download.Status == dsCancelled && !download.MayTouchFile();
  if (download.Status == dsDone || download.Status == dsFailed || copyKept) ++CurrentFiles;
  if (download.Status == dsCancelled && !copyKept) --TotalFiles;
  if (RunningCount() == 0) speed_.Stop();
  if (download.Status == dsDone) AnalyseDownload(download);
  // A news project's history holds the files its extractions wrote, not its articles.
  if (!IsNews()) {
    TSHistoryItem& entry = HistoryEntryFor(download.Url);
    if (copyKept) {
      // Earlier versions stored such a file as cancelled.
      entry.Status = dsDone;
    } else {
      entry.FillFromDownload(download);
      entry.SetProject(Name);
    }
  }
  // The record may still be on the call stack: it is released when the loop is idle.
  if (std::unique_ptr<TSDownload> owned = download.Scheduler().RemoveById(download.Id)) {
    sucker.DownloadRemoved(*owned);
    owned->Project = nullptr;
    sucker.AddToDeleteSpool(std::move(owned));
  }
  EndUnlessWorkLeft();
}

void TSProject::EndUnlessWorkLeft() {
  bool filesLeft = MaxFiles == 0 || CurrentFiles < MaxFiles;
  bool bytesLeft = MaxSize == 0 || CurrentSize < MaxSize;
  if (filesLeft && bytesLeft && HasWorkLeft()) {
    NotifyChanged();
    return;
  }
  if (!filesLeft || !bytesLeft) CurrentFiles = TotalFiles;
  SetStatus(psDone);
}

bool TSProject::HasWorkLeft() const {
  return Queue.Count() > 0 || !LiveDownloads().empty();
}

void TSProject::AnalyseDownload(TSDownload& download) {
  std::lock_guard<std::recursive_mutex> hold(AnalysisLock());
  TSucker& sucker = *Sucker();
  sucker.Log("Project Download Anaylsing: " + download.Filename, true);
  const TSDownload::TOrigin origin = download.Origin();
  const bool news = IsNews();
  // A news article that large is a binary's part: no text to collect from.
  if (!news || download.Size < kNewsAnalysisLimit) {
    const auto* http = dynamic_cast<const TSDHttp*>(&download);
    for (const auto& handler : Handlers) {
      handler->Download = {download.Url,    origin.Referer, download.Size,
                           http != nullptr, news,           http ? http->FoundLinks : nullptr};
      handler->AnalyseFile(download.Filename);
    }
  }
  KeepFile(download);
  sucker.Log("Project Download Anaylsing End: " + download.Filename, true);
}

void TSProject::KeepFile(TSDownload& download) {
  if (!SaveFiles) {
    platform::UnlinkBelow(SavePath, download.Filename);
  } else if (!IsNews() && !Sucker()->Options.HistoryNoProject) {
    Sucker()->AddToHistory(download);
  }
}

void TSProject::SetStatus(int32_t status) {
  if (status == Status) return;
  const int32_t old = Status;
  Status = status;
  TSucker& sucker = *Sucker();
  NotifyChanged();
  switch (status) {
    case psAvailable:
    case psPaused:
      sucker.SetBulkChange(true);
      for (TSDownload* record : LiveDownloads()) {
        if (status == psAvailable && record->Status == dsPaused) record->SetStatus(dsWaiting);
        if (status == psPaused) record->SetStatus(dsPaused);
      }
      sucker.SetBulkChange(false);
      sucker.KickSchedulers();
      break;
    case psDone:
      Settle();
      if (old != psDone) {
        RemoveEmptyDirs(SavePath);
        sucker.PlaySound("ProjComplete");
        AskAtEnd();
      }
      Finish();
      sucker.NotifyUser(Msg().PrjFinishTitle, ReplaceVar(Msg().PrjFinishText, "%name%", Name));
      if (old != psDone) ShowCopy();
      break;
    case psCancelled:
      Finish();
      break;
    default:
      break;
  }
}

void TSProject::ShowCopy() {
  TSucker& sucker = *Sucker();
  std::error_code error;
  if (SavePath.empty() || !std::filesystem::is_directory(SavePath, error) ||
      !sucker.Outputs.ShowNotice) {
    return;
  }
  const std::string text =
      ReplaceVar(ReplaceVar(Msg().PrjCopyText, "%name%", Name), "%dir%", SavePath);
  sucker.Outputs.ShowNotice(Msg().PrjFinishTitle, text, Msg().PrjOpenFolder,
                            [dir = SavePath] { platform::OpenWithDefaultHandler(dir); });
}

void TSProject::AskAtEnd() {
  TSucker& sucker = *Sucker();
  if (sucker.Options.WebNoDialog || !sucker.Outputs.AskProjectEnd) return;
  TProjectEndBoxes boxes = EndBoxes();
  if (!boxes.empty()) sucker.Outputs.AskProjectEnd(Name, boxes);
}

void TSProject::Finish() {
  TSucker& sucker = *Sucker();
  try {
    // Written before its downloads go: the ones still waiting stay on record.
    sucker.SaveProjectNow(*this);
  } catch (const std::exception& e) {
    sucker.Log("Project " + Name + " not saved: " + e.what());
  }
  CancelDownloads();
  Busy = true;
  if (OnFinished) OnFinished(*this);
}

void TSProject::CancelDownloads() {
  TSucker& sucker = *Sucker();
  std::vector<TSDownload*> live = LiveDownloads();
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    TSDownload& record = **it;
    if (record.Status == dsActive) record.SetStatus(dsWaiting);
    if (std::unique_ptr<TSDownload> owned = record.Scheduler().RemoveById(record.Id)) {
      sucker.DownloadRemoved(*owned);
      owned->Project = nullptr;
      sucker.AddToDeleteSpool(std::move(owned));
    }
  }
}
