/*
 * Checks the project's limits (format, size, date), works out progress and how many downloads a
 * pass may start, and prepares the queue before each scheduling pass. On a restart, PrepareQueue
 * rebuilds the queue from the history and resets the counters. It then offers each new start point
 * to the link collectors. LoadFromXml reads the project back and stops at the first missing or
 * unreadable required element, leaving the reason in LoadError. ToXml writes the same elements,
 * leaving out zero numbers that read back as 0. RemoveEmptyDirs deletes only folders recorded in
 * createdDirs_.
 */
#include "project/ClassProject.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/UrlPasswords.h"
#include "core/XuXml.h"
#include "history/DateText.h"
#include "platform/AtomicFile.h"
#include "project/ClassHEmail.h"
#include "project/ClassHFiles.h"
#include "project/ClassHLinks.h"
#include "project/ClassHNewsLinks.h"
#include "project/CommaText.h"
#include "project/PageExtensions.h"

namespace {
// A date counts as set only when it rounds to day 1000 or later, so the default 0 means unset;
// 999.6 rounds to 1000 and is set.
bool DateSet(double date) {
  return std::nearbyint(date) >= 1000;
}

bool Holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Rounded to the nearest percent, halves away from zero: 3 of 8 gives 37.5, so 38. Callers only
// pass a positive whole.
int Percent(double part, double whole) {
  return static_cast<int>(std::lround(part / whole * 100));
}
}  // namespace

// The lambda handed to StartPoints returns the decimal text of Sucker()->NextId().
TSProject::TSProject(int id)
    : StartPoints([] { return std::to_string(Sucker()->NextId()); }),
      History(false, false),
      Id(id) {}

TSProject::~TSProject() = default;

// Extensions are compared upper-cased against both lists. A page extension passes even when
// AcceptFormats lacks it, but DenyFormats overrides everything: with AcceptFormats {".ZIP"},
// ".html" passes, ".exe" does not, and ".HTML" in DenyFormats refuses pages too.
bool TSProject::FormatAccepted(const std::string& extension) const {
  if (!SaveFiles) return IsPageExtension(extension);
  const std::string upper = UpperCase(extension);
  bool passes = AcceptFormats.empty() || Holds(AcceptFormats, upper) || IsPageExtension(extension);
  return passes && !Holds(DenyFormats, upper);
}

// A size of 0 or less is unknown and passes both bounds. With MinFileSize 100 and MaxFileSize
// 1000: 100 is refused, 101 passes, 1000 is refused, 0 passes.
bool TSProject::SizeAccepted(int64_t size, const TSDownload*) const {
  return (size > MinFileSize || size <= 0) && (size < MaxFileSize || MaxFileSize == 0);
}

// Uses the same strict bound as SizeAccepted: reaching MaxFileSize exactly already fails.
bool TSProject::SizeExceeded(int64_t bytes) const {
  return MaxFileSize > 0 && bytes >= MaxFileSize;
}

// A file without a set date always passes; each bound is strict and is applied only when it is set
// itself.
bool TSProject::DateAccepted(double date) const {
  if (!DateSet(date)) return true;
  return (date > MinDate || !DateSet(MinDate)) && (date < MaxDate || !DateSet(MaxDate));
}

// The furthest of the three ratios wins, capped at 100 because CurrentFiles may pass TotalFiles.
// For example, 30 of 100 files with 80% of MaxSize gives 80.
int TSProject::Progress() const {
  int progress = 0;
  if (MaxFiles > 0) progress = std::max(progress, Percent(CurrentFiles, MaxFiles));
  if (MaxSize > 0) {
    progress = std::max(progress, Percent(static_cast<double>(CurrentSize), MaxSize));
  }
  if (TotalFiles > 0) progress = std::max(progress, Percent(CurrentFiles, TotalFiles));
  return std::min(progress, 100);
}

// The subtraction runs in int64 and negative inputs count as 0. Example: 5 free slots, MaxFiles
// 10, CurrentFiles 6, pending 2 leaves 2, so the budget is 2; a negative remainder clamps to 0.
int TSProject::StartBudget(int freeSlots, int pending) const {
  int budget = std::max(freeSlots, 0);
  if (MaxFiles > 0) {
    int64_t left = static_cast<int64_t>(MaxFiles) - CurrentFiles - std::max(pending, 0);
    budget = static_cast<int>(std::clamp<int64_t>(left, 0, budget));
  }
  return budget;
}

bool TSProject::PrepareQueue() {
  if (Status != psAvailable && Status != psActive) return false;
  if (RestartMode != TRestartMode::None) {
    // The files of the run before are fetched again: the folders it made are no longer new.
    freshDirs_.clear();
    Queue.Clear();
    // Rebuilt items all belong to the first start point, or to no start point when there is none.
    const std::string start = StartPoints.Count() > 0 ? StartPoints.Items(0).Id : std::string();
    // The counters restart: CurrentFiles from 0, and TotalFiles becomes the number of rebuilt
    // items.
    CurrentFiles = 0;
    int queued = 0;
    for (const auto& entry : History.Entries()) {
      const bool copy = HoldsCopy(*entry);
      // For updates, every entry except a cancelled one without a copy is queued; for a retry,
      // only failed entries. Clearing RestartMode below makes the rebuild happen once.
      bool wanted = RestartMode == TRestartMode::SearchUpdates
                        ? entry->Status != dsCancelled || copy
                        : entry->Status == dsFailed;
      if (!wanted) continue;
      TSQueueItem& item = Queue.Add(entry->Url);
      item.StartPoint = start;
      item.LevelIn = entry->LevelIn;
      item.LevelOut = entry->LevelOut;
      item.Referer = entry->Referer;
      // Only a file that came is compared with the server's: a failed one has no copy, and
      // dated it would only come once changed after the failure.
      item.MinDate = entry->Status == dsDone || copy ? entry->Date : 0;
      ++queued;
    }
    TotalFiles = queued;
    RestartMode = TRestartMode::None;
  }
  // Each link collector is offered the completed address. One whose Add accepts it adds a queue
  // item tagged with the point's Id, and TotalFiles grows by one.
  for (int i = 0; i < StartPoints.Count(); ++i) {
    TStartPoint& point = StartPoints.Items(i);
    if (point.Status != kStartPointNew) continue;
    point.CompleteAddress();
    bool collected = false;
    bool queued = false;
    for (const auto& handler : Handlers) {
      auto* links = dynamic_cast<TSHLinks*>(handler.get());
      if (!links) continue;
      collected = true;
      if (!links->Add(point.Address)) continue;
      TSQueueItem& item = Queue.Add(point.Address);
      item.StartPoint = point.Id;
      ++TotalFiles;
      queued = true;
    }
    // When no collector accepted the address, the reason is logged with passwords masked and kept
    // in Skipped. The point is marked processed either way, so it is not offered again.
    if (!queued) {
      const std::string reason = collected ? "already collected by this project, not fetched again"
                                           : "the project collects no links to start from";
      const std::string shown = MaskUrlPasswords(point.Address);
      Sucker()->Log("Project " + Name + ": start point " + shown + ": " + reason);
      Skipped.push_back(shown + ": " + reason);
    }
    point.Status = kStartPointProcessed;
  }
  return true;
}

bool TSProject::HoldsCopy(const TSHistoryItem& entry) const {
  if (entry.Status == dsDone) return true;
  // Earlier versions stored a file an update found unchanged as cancelled; a file refused by a
  // limit is gone or was renamed.
  struct stat st {};
  // A cancelled entry holds a copy only when its file name still matches what LocalNameFor gives
  // now and that path is a regular file. lstat makes a symlink not count.
  return entry.Status == dsCancelled && entry.Filename == LocalNameFor(entry.Url) &&
         lstat(entry.Filename.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TSProject::DirKey(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void TSProject::RemoveEmptyDirs(const std::string& directory) const {
  std::error_code error;
  // An unreadable directory is left alone, without an error.
  std::filesystem::directory_iterator entries(directory, error);
  if (error) return;
  bool holdsFiles = false;
  for (const auto& entry : entries) {
    // Subdirectories are handled first. A symlink to a directory counts as a file, so it is not
    // followed and its parent stays.
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      RemoveEmptyDirs(entry.path().string());
    } else {
      holdsFiles = true;
    }
  }
  // Fails, harmlessly, while a subdirectory that held files is still there. The user's own
  // folders stay, empty or not.
  if (!holdsFiles && createdDirs_.count(DirKey(directory)))
    std::filesystem::remove(directory, error);
}

std::string TSProject::MaskErrors() const {
  std::string errors;
  // Only web start points have masks; the messages are joined with "; ".
  for (int i = 0; i < StartPoints.Count(); ++i) {
    const auto* web = dynamic_cast<const TWStartPoint*>(&StartPoints.Items(i));
    if (!web || web->MaskError().empty()) continue;
    if (!errors.empty()) errors += "; ";
    errors += "mask \"" + web->Mask() + "\": " + web->MaskError();
  }
  return errors;
}

// Stores the reason and returns false, so a failed step can `return Fail(...)`.
bool TSProject::Fail(const std::string& reason) {
  LoadError = reason;
  return false;
}

bool TSProject::LoadFromXml(const TXuXmlElem& elem) {
  LoadError.clear();
  const TXuXmlElems& children = elem.Elems();
  bool numbersRead = true;
  auto number = [&](const char* name, int64_t missing) -> int64_t {
    const TXuXmlElem* child = children.Find(name);
    if (!child) return missing;
    int64_t value = xuxml::TextToInt64(child->Value);
    if (value == -1 && Trim(child->Value) != "-1") {
      if (numbersRead) LoadError = std::string("unreadable ") + name;
      numbersRead = false;
    }
    return value;
  };
  // A value outside int32 also counts as unreadable and gives 0.
  auto int32 = [&](const char* name, int64_t missing) {
    int64_t value = number(name, missing);
    if (value < INT32_MIN || value > INT32_MAX) {
      if (numbersRead) LoadError = std::string("unreadable ") + name;
      numbersRead = false;
      return int32_t{0};
    }
    return static_cast<int32_t>(value);
  };
  Name = children.ReadString("Name", "");
  MaxSize = number("MaxSize", 0);
  MaxFiles = int32("MaxFiles", 0);
  CurrentSize = number("CurrentSize", 0);
  CurrentFiles = int32("CurrentFiles", 0);
  MinFileSize = number("MinFileSize", 0);
  MaxFileSize = number("MaxFileSize", 0);
  // Unlike the numbers, both dates are required.
  for (auto [name, date] : {std::pair{"MinDate", &MinDate}, std::pair{"MaxDate", &MaxDate}}) {
    const TXuXmlElem* child = children.Find(name);
    if (!child) return Fail(std::string("no ") + name + " element");
    if (!TextToDateTime(child->Value, *date)) return Fail(std::string("unreadable ") + name);
  }
  AcceptFormats = FromCommaText(children.ReadString("AcceptFormats", ""));
  DenyFormats = FromCommaText(children.ReadString("DenyFormats", ""));
  Username = children.ReadString("Username", "");
  Password = children.ReadString("Password", "");
  SavePath = children.ReadString("SavePath", "");
  TotalFiles = int32("TotalFiles", 0);
  // Status and Priority default to -1 when absent, which is why ToXml always writes them.
  Status = int32("Status", -1);
  // A cancelled project comes back ready to run.
  if (Status == psCancelled) Status = psAvailable;
  Priority = int32("Priority", -1);
  if (!numbersRead) return false;
  const TXuXmlElem* saveFiles = children.Find("SaveFiles");
  if (!saveFiles) return Fail("no SaveFiles element");
  try {
    SaveFiles = saveFiles->AsBool();
  } catch (const EXuXmlConvert&) {
    return Fail("unreadable SaveFiles");
  }

  // A missing Queue or StartPoints element is reported as absent, whatever the loader's reason for
  // returning false.
  if (!Queue.LoadFromXml(children.Find("Queue"))) return Fail("no Queue element");
  if (!StartPoints.LoadFromXml(children.Find("StartPoints"))) {
    return Fail("no StartPoints element");
  }
  const TXuXmlElem* downloads = children.Find("Downloads");
  if (!downloads) return Fail("no Downloads element");
  for (int i = 0; i < downloads->Elems().Count(); ++i) {
    const TXuXmlElem& stored = downloads->Elems().Item(i);
    std::unique_ptr<TSDownload> record = TSDownloads::ReadRecord(stored);
    if (!record) return Fail("unreadable download " + std::to_string(i + 1));
    // A start point that is gone hands its downloads to the first one.
    record->StartPoint = stored.Props().ReadString("StartPoint", "");
    if (!StartPoints.FindById(record->StartPoint)) {
      record->StartPoint = StartPoints.Count() > 0 ? StartPoints.Items(0).Id : std::string();
    }
    Downloads.AddUnique(std::move(record));
  }
  if (!History.LoadFromXml(children.Find("History"))) return Fail("unreadable History");
  const TXuXmlElem* handlers = children.Find("Handlers");
  if (!handlers) return Fail("no Handlers element");
  return ReadHandlers(*handlers);
}

bool TSProject::ReadHandlers(const TXuXmlElem& elem) {
  // Element names other than the four kinds are skipped, so a handler of an unknown kind is
  // dropped.
  for (int i = 0; i < elem.Elems().Count(); ++i) {
    const TXuXmlElem& child = elem.Elems().Item(i);
    TSHandler* handler = nullptr;
    if (child.Name == "Emails") {
      handler = &AddHandler<TSHEmail>();
    } else if (child.Name == "Links") {
      handler = &AddHandler<TSHLinks>();
    } else if (child.Name == "NewsLinks") {
      handler = &AddHandler<TSHNewsLinks>();
    } else if (child.Name == "Files") {
      handler = &AddHandler<TSHFiles>();
    } else {
      continue;
    }
    if (!handler->LoadFromXml(child)) return Fail("unreadable " + child.Name + " handler");
  }
  return true;
}

TXuXmlElem& TSProject::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("Project");
  elem.Props().Add("Type", TypeName());
  TXuXmlElems& out = elem.Elems();
  // Zero numbers are left out; their read default is 0, so they come back the same.
  auto whenSet = [&out](const char* name, int64_t value) {
    if (value != 0) out.AddInt64(name, value);
  };
  if (!Name.empty()) out.AddValue("Name", Name);
  whenSet("MaxSize", MaxSize);
  whenSet("MaxFiles", MaxFiles);
  whenSet("CurrentSize", CurrentSize);
  whenSet("CurrentFiles", CurrentFiles);
  whenSet("MinFileSize", MinFileSize);
  whenSet("MaxFileSize", MaxFileSize);
  out.AddValue("MinDate", DateTimeToText(MinDate));
  out.AddValue("MaxDate", DateTimeToText(MaxDate));
  out.AddValue("AcceptFormats", ToCommaText(AcceptFormats));
  out.AddValue("DenyFormats", ToCommaText(DenyFormats));
  if (!Username.empty()) out.AddValue("Username", Username);
  if (!Password.empty()) out.AddValue("Password", Password);
  out.AddValue("SavePath", SavePath);
  whenSet("TotalFiles", TotalFiles);
  out.AddInt64("Status", Status);
  out.AddInt64("Priority", Priority);
  out.AddBool("SaveFiles", SaveFiles);
  History.ToXml(out);
  TXuXmlElem& downloads = out.Add("Downloads");
  // Done records are not stored. Both the project's own list and the records still held by
  // schedulers are written.
  auto save = [&downloads](const TSDownload& record) {
    if (record.Status == dsDone) return;
    record.SaveToXml(downloads.Elems());
  };
  for (int i = 0; i < Downloads.Count(); ++i) save(Downloads.Item(i));
  for (const TSDownload* record : LiveDownloads()) save(*record);
  StartPoints.ToXml(out);
  Queue.ToXml(out);
  TXuXmlElem& handlers = out.Add("Handlers");
  for (const auto& handler : Handlers) handler->ToXml(handlers.Elems());
  return elem;
}

std::string TSProject::FileText() const {
  // A temporary holder serves as the parent for the project element.
  TXuXmlElem holder;
  return TXuXml::DocumentText(ToXml(holder.Elems()));
}

void TSProject::SaveToFile(const std::string& path) const {
  const std::string& target = path.empty() ? FileName : path;
  // The file is owner-only when a password is stored in it, else mode 0644.
  platform::WriteFileAtomic(target, FileText(), true,
                            Password.empty() ? 0644 : platform::kPrivateFileMode);
}
