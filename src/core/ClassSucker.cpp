/*
 * Central controller that owns the options, the web, FTP and news schedulers, the projects, the
 * history and the XML list sections, and ties them to the main loop. The constructor registers the
 * instance returned by Sucker(), starts the speed meter and installs the idle hook that empties
 * the delete spool. Start loads options.xml, sets the save timer and the language, then kicks the
 * schedulers; Shutdown stops the watchers and transfers, waits for the threads, then saves. Saves
 * go through a writer that syncs the downloads' output descriptors first, so saved progress never
 * claims bytes that are not yet on disk. Downloads and projects that leave their lists go to the
 * spool and are released when the loop is idle.
 */
#include "core/ClassSucker.h"

#include "platform/DemangledName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/Messages.h"
#include "core/RegistryFile.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "core/VnTranslator.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDownThread.h"
#include "engine/FavoritePasswords.h"
#include "mail/ClassPopChecker.h"
#include "net/HttpUrl.h"
#include "net/UrlControls.h"
#include "news/ClassNntpBinaries.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopOpen.h"
#include "platform/ExceptionText.h"
#include "platform/FileLock.h"
#include "platform/MainLoop.h"
#include "platform/MorvexHome.h"
#include "platform/MoveNoReplace.h"
#include "popups/ClassPopup.h"
#include "project/CommaText.h"

namespace fs = std::filesystem;

namespace {

// Set by the constructor and cleared by the destructor; Sucker() returns it, or null when no
// controller exists.
TSucker* gSucker = nullptr;

// The lists' saves claim the data of their own downloads only: a project's records are saved,
// with their outputs flushed, in the project's file.
std::vector<TSDownload*> ListedOnly(std::vector<TSDownload*> open) {
  // Drops every download that belongs to a project. For example, of three open downloads where one
  // has a Project, two are returned.
  std::erase_if(open, [](const TSDownload* d) { return d->Project != nullptr; });
  return open;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// Reports whether the directory exists afterwards, so a directory that was already there counts as
// success, and errors are never thrown.
bool MakeDirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

}  // namespace

TSucker* Sucker() {
  return gSucker;
}

TSucker::TSucker(std::string home, platform::MainLoop& loop,
                 std::unique_ptr<platform::FileLock> instanceLock)
    : home_(std::move(home)),
      loop_(loop),
      instanceLock_(std::move(instanceLock)),
      log_(home_ + "/morvex.log"),
      random_(std::random_device{}()) {
  startTime_ = Clock::now();
  gSucker = this;
  RefreshTray();
  // The meter samples CurrentSpeed, stores each graph it produces before calling Tick, and sends
  // its own messages to the log as detail lines.
  meter_ = std::make_unique<TSThreadMeter>(
      loop_, [this] { return CurrentSpeed(); },
      [this](const TSSpeedGraph& graph) {
        SpeedGraph = graph;
        Tick();
      },
      [this](const std::string& text) { Log(text, true); });
  meter_->Start();
  loop_.setIdleHook([this] { CleanDeleteSpool(); });
}

TSucker::~TSucker() {
  // The watchers go first so they cannot add downloads while the transfers are being stopped.
  PopChecker.reset();
  PopupKiller.reset();
  StopActive();
  // Set before EndMoves: move completions still queued on the loop then leave the moved files
  // unnamed and do not touch the history.
  shuttingDown_ = true;
  EndMoves();
  // No transfer thread may outlive the state it reports to.
  if (loop_.isMainThread()) {
    try {
      loop_.pumpUntil(
          [] { return TDownThread::LiveCount() == 0 && TSNntpBinaries::LiveCount() == 0; },
          std::chrono::seconds(10));
    } catch (...) {
    }
  }
  loop_.setIdleHook(nullptr);
  instanceLock_.reset();
  meter_.reset();
  deleteSpool_.clear();
  gSucker = nullptr;
}

std::string TSucker::BuildText() {
  return std::string("(Build ") + MORVEX_VERSION_TEXT + ")";
}

bool TSucker::Start() {
  // Without an options file nothing is loaded and false is returned; the caller decides what a
  // missing file means.
  if (!FileExists(OptionsPath())) return false;
  LoadOptions(OptionsPath());
  saveTimer_ = loop_.addTimer(
      std::chrono::seconds(2), [this] { SavePeriodically(); }, true);
  // The language's texts are in place before any download thread reads them; a controller
  // started after another (one process, several runs) begins from the built-in English.
  Msg() = TSMessages();
  // Msg() is reset before RegisterAll, so a second run in the same process does not inherit the
  // first run's translated texts.
  Msg().RegisterAll(messages_);
  if (Options.Language != "English") SetLanguage(Options.Language);
  // After the language: the log speaks one language from its first line.
  Log(Msg().LogStart + " " + BuildText());
  KickSchedulers();
  return true;
}

void TSucker::SignalLoaded() {
  loadedLock_ = std::make_unique<platform::FileLock>(home_ + "/loaded.lock");
  try {
    // Up to 3000 attempts 20 ms apart, about a minute, logging a detail line for each failure. If
    // the lock never comes free, the start goes on without it.
    for (int attempt = 0; attempt < 3000 && !loadedLock_->tryLock(); ++attempt) {
      Log("MUTEX Loaded already existing", true);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } catch (const std::exception& e) {
    Log("MUTEX: " + platform::DemangledName(typeid(e)) + ": " + e.what(), true);
  }
}

void TSucker::StartWatchers() {
  if (!PopChecker) PopChecker = std::make_unique<TSPopChecker>(*this);
  if (!PopupKiller) PopupKiller = std::make_unique<TSPopup>(*this);
  ApplyWatchers();
}

void TSucker::ApplyWatchers() {
  if (PopChecker) PopChecker->Enable(Options.PopEnable);
  if (PopupKiller) PopupKiller->Apply();
}

void TSucker::Shutdown() {
  // Returns at once on a second call; shuttingDown_ is only set further down, after the save.
  if (shuttingDown_) return;
  // Stopped first: a check must not add downloads to lists being saved.
  PopChecker.reset();
  PopupKiller.reset();
  if (saveTimer_) loop_.cancelTimer(saveTimer_);
  saveTimer_ = 0;
  stopping_ = true;
  StopActive();
  // Stopped transfers still report their end through the loop: let them finish first.
  loop_.pumpUntil([] { return TDownThread::LiveCount() == 0 && TSNntpBinaries::LiveCount() == 0; },
                  std::chrono::seconds(10));
  // When the options file exists, the final save writes every project's file through BuildOptions.
  // Without it, only the project files are written.
  if (FileExists(OptionsPath())) {
    try {
      SaveOptions(OptionsPath(), true);
    } catch (const std::exception& e) {
      Log(platform::ExceptionText(e));
    }
  } else {
    SaveProjects();
  }
  // Set only after saving, because SaveSoon, SaveNow and the hooks all stop once this flag is on.
  shuttingDown_ = true;
  EndMoves();
  Log(Msg().LogStop);
}

TSProject& TSucker::AddProject(std::unique_ptr<TSProject> owned) {
  TSProject& project = Projects.Add(std::move(owned));
  project.AttachDownloads();
  // A finished project leaves the view, joins the recent list, and then goes to the delete spool
  // instead of being destroyed while its own callback is still running.
  project.OnFinished = [this](TSProject& done) {
    ProjectRemoved(done);
    RememberProject(done.FileName);
    if (std::unique_ptr<TSProject> released = Projects.RemoveById(done.Id)) {
      AddToDeleteSpool(std::move(released));
    }
  };
  ProjectChanged(project);
  return project;
}

// Moves the file to the front and removes any duplicate, keeping at most kRecentProjects entries.
// For example, "a,b,c" with b added becomes "b,a,c". An empty name is ignored.
void TSucker::RememberProject(const std::string& file) {
  if (file.empty()) return;
  std::vector<std::string> recent = FromCommaText(Options.ProjectHistory);
  std::erase(recent, file);
  recent.insert(recent.begin(), file);
  if (recent.size() > kRecentProjects) recent.resize(kRecentProjects);
  Options.ProjectHistory = ToCommaText(recent);
  SaveSoon();
}

void TSucker::SaveProjects() {
  for (int i = 0; i < Projects.Count(); ++i) {
    try {
      SaveProjectNow(Projects.Items(i));
    } catch (const std::exception& e) {
      Log(platform::ExceptionText(e));
    }
  }
}

void TSucker::SaveProjectNow(TSProject& project) {
  // Through the writer, so no periodic save still pending can land after this one.
  WriteProjectAfterFlush(project, true);
  // Flush waits for this write and any earlier queued writes, so the file on disk is this version
  // when the method returns.
  writer_.Flush();
}

void TSucker::WriteProjectAfterFlush(TSProject& project, bool durable) {
  project.LastSaved = Clock::now();
  // What the file records as done is rewritten on disk too: a kill cannot leave a page behind.
  project.Settle();
  // Shared with the writer's completion callback; DuplicateUnflushed receives it and can tell when
  // this write has landed.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::vector<int> fds = OutputsToSync(OpenDownloads(), done);
  writer_.Write(project.FileName, project.FileText(), durable, std::move(fds),
                [done] { *done = true; });
}

void TSucker::EndMoves() {
  // A copy cut short leaves the file where it was: it is moved at no later time, never lost.
  stopMoves_ = true;
  for (std::thread& mover : movers_) mover.join();
  movers_.clear();
}

void TSucker::MoveAcrossDevices(const std::string& from, const std::string& to, bool open) {
  if (shuttingDown_) return;
  // The copy runs on its own thread into an unnamed file in the target's directory. Naming it,
  // updating the history and removing the source happen on the loop thread.
  movers_.emplace_back([this, from, to, open] {
    const int fd = platform::CopyToUnnamedFile(from, DirectoryPart(to), stopMoves_);
    loop_.post([this, from, to, open, fd] {
      // A failed copy leaves the source in place and only logs.
      if (fd < 0) {
        Log("MOVE failed: " + from + " => " + to);
        return;
      }
      TSHistoryItem* entry = nullptr;
      for (int i = 0; i < History.Count() && !entry; ++i) {
        if (History.Items(i).Filename == from) entry = &History.Items(i);
      }
      // Only a file the history still lists gets its name. Otherwise closing fd discards the
      // unnamed copy and the source stays.
      const bool named = entry && !shuttingDown_ && platform::NameUnnamedFile(fd, to);
      ::close(fd);
      if (!named) return;
      entry->SetFilename(to);
      // The list names the new place before the old file goes.
      SaveNow();
      ::unlink(from.c_str());
      if (open) entry->OpenFile();
    });
  });
}

// ---------------------------------------------------------------- options

void TSucker::LoadOptions(const std::string& path) {
  if (!FileExists(path)) return;
  optionsPath_ = path;
  Log("MAIN Load Options ", true);
  TXuXml doc;
  // If parsing fails, doc keeps whatever parsed before the damage, and ApplyOptions loads that
  // part.
  try {
    doc.LoadFromFile(path);
  } catch (const std::exception& e) {
    Log(platform::ExceptionText(e) + " (" + path + ")");
    // A section cut short would load as if it were whole: it takes its defaults instead.
    TXuXmlElems& sections = doc.Root().Elems();
    // The last section is dropped only when the parser reports it cut short, so it takes its
    // defaults instead of half its entries.
    if (doc.LastChildCut()) sections.Delete(sections.Count() - 1);
    KeepDamagedOptions(path, doc.Root());
  }
  ApplyOptions(doc.Root());
}

void TSucker::KeepDamagedOptions(const std::string& path, const TXuXmlElem& kept) {
  // Saving over a file we could not read whole would throw away what it holds past the damage:
  // keep a copy, never replacing the copy of an earlier damage.
  for (int n = 1; n < 1000 && damagedCopy_.empty(); ++n) {
    const std::string copy = path + ".damaged" + (n == 1 ? "" : "." + std::to_string(n));
    std::error_code ec;
    if (fs::copy_file(path, copy, fs::copy_options::none, ec)) damagedCopy_ = copy;
    if (ec && ec != std::errc::file_exists) break;
  }
  recoveredLists_.clear();
  for (int i = 0; i < kept.Elems().Count(); ++i) {
    const TXuXmlElem& section = kept.Elems().Item(i);
    // Only sections that have entries are named, for example "Proxies, History"; "-" means none.
    if (section.Elems().Count() == 0) continue;
    recoveredLists_ += (recoveredLists_.empty() ? "" : ", ") + section.Name;
  }
  if (recoveredLists_.empty()) recoveredLists_ = "-";
  if (damagedCopy_.empty()) damagedCopy_ = "-";
  Log("MAIN Options damaged: kept the settings before the damage and the lists " + recoveredLists_ +
      "; damaged file saved as " + damagedCopy_);
}

std::string TSucker::RecoveryNotice() const {
  // Empty when the last load met no damage, which the caller can take as "nothing to show".
  if (damagedCopy_.empty()) return {};
  return ReplaceVar(ReplaceVar(Msg().OptionsDamaged, "%kept%", recoveredLists_), "%file%",
                    damagedCopy_);
}

void TSucker::ApplyOptions(const TXuXmlElem& root) {
  const TXuXmlElems& elems = root.Elems();
  // Assign would also copy the file's element name, so the live element's own name is put back
  // afterwards.
  auto copySection = [&](TXuXmlElem& live) {
    std::string name = live.Name;
    live.Assign(elems.Find(name));
    live.Name = name;
  };
  bool clearPasswords = false;
  // Scalars first, with the two sections stored among them.
  try {
    Options.Read(elems, platform::MorvexHome::UserDownloadDir(), [&](const std::string& section) {
      copySection(section == "PopAccounts" ? PopAccounts : Columns);
    });
  } catch (...) {
  }
  // Values set for this run override what was loaded. The loaded value is kept, and BuildOptions
  // writes that one.
  for (TRunValue& value : runValues_) {
    value.Kept = Options.*value.Option;
    Options.*value.Option = value.Run;
  }
  SetDownloadDir(Options.DownloadDir);
  // Statistics.
  try {
    StatAds = StatPopups = StatSpams = 0;
    if (const TXuXmlElem* stats = elems.Find("Statistics")) {
      StatAds = static_cast<int32_t>(stats->Props().ReadInt64("Ads", 0));
      StatPopups = static_cast<int32_t>(stats->Props().ReadInt64("Popups", 0));
      StatSpams = static_cast<int32_t>(stats->Props().ReadInt64("Spams", 0));
    }
  } catch (...) {
  }
  // History, only when it is kept.
  try {
    // History is loaded only when SaveHistory is on; otherwise the saved history is ignored.
    if (Options.SaveHistory) History.LoadFromXml(elems.Find("History"));
  } catch (...) {
  }
  // List sections: proxies, browser settings, sounds and news hosts, then the filter lists.
  try {
    for (TXuXmlElem* live : {&Proxies, &FtpBrowser, &HttpBrowser, &Sounds, &NntpHosts}) {
      copySection(*live);
    }
    // Written again at once, so the clear text leaves the file.
    clearPasswords = favoritepasswords::ScrambleClear(FtpBrowser);
    clearPasswords = favoritepasswords::ScrambleClear(HttpBrowser) || clearPasswords;
  } catch (...) {
  }
  try {
    for (TXuXmlElem* live :
         {&PopupUrls, &PopupTitles, &Filters, &PopSpamRules, &PopCommandSenders}) {
      copySection(*live);
    }
    Categories.LoadFromXml(elems.Find("HistoryCats"));
  } catch (...) {
  }
  // Language and the first-launch test.
  try {
    // Language is read after Read, and ReadFirstLaunch may then replace it with French.
    Options.Language = elems.ReadString("Language", "English");
    ReadFirstLaunch();
  } catch (...) {
  }
  // Download lists and projects last, once the options they depend on are in place.
  ApplySchedulerOptions();
  for (const char* name : {"DownloadsWeb", "DownloadsFtp", "DownloadsNntp"}) {
    LoadDownloads(elems.Find(name));
  }
  try {
    for (std::unique_ptr<TSProject>& project : Projects.LoadList(
             elems.Find("Projects"), OpenListedProjects, [this] { return NextId(); },
             [this](const std::string& reason) { Log("Project not opened: " + reason); })) {
      AddProject(std::move(project));
    }
  } catch (const std::exception& e) {
    Log(platform::ExceptionText(e));
  }
  // From here on saves may write the options file and the log follows UseLog.
  optionsLoaded_ = true;
  if (clearPasswords) SaveNow();
  // Adds no bytes, but runs Tick so the tray and the speed hook show the loaded state.
  AddTransferred(0);
}

// The first run is the absence of FirstLaunch in the home's registry file. Both keys are written
// at once, so later starts skip this block.
void TSucker::ReadFirstLaunch() {
  const TRegistryFile registry(TRegistryFile::InHome(home_));
  if (registry.Has("FirstLaunch")) return;
  registry.Write("FirstLaunch", "0");
  registry.Write(TRegistryFile::kDesktopAnswered, "0");
  firstLaunch_ = true;
  // Only the first non-empty variable counts. With LANG "fr_FR.UTF-8" the language becomes French;
  // with "en_US" the search stops and the language is unchanged.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      if (std::string(value).rfind("fr", 0) == 0) Options.Language = "French";
      break;
    }
  }
}

std::unique_ptr<TXuXml> TSucker::BuildOptions(bool final) {
  if (Hooks.OnBeforeSave && !shuttingDown_) Hooks.OnBeforeSave();
  auto doc = std::make_unique<TXuXml>();
  TXuXmlElem& root = doc->Root();
  root.Name = "Options";
  root.Props().Add("Version", "1.0");
  TXuXmlElems& elems = root.Elems();
  // A copy is written so that run-only overrides are saved as their kept values while Options
  // keeps the run values.
  TSOptions written = Options;
  for (const TRunValue& value : runValues_) written.*value.Option = value.Kept;
  written.Write(elems, [&](const std::string& section) {
    elems.AddElem(section == "PopAccounts" ? PopAccounts : Columns);
  });
  TXuXmlElem& stats = elems.Add("Statistics");
  stats.Props().AddInt64("Ads", StatAds);
  stats.Props().AddInt64("Popups", StatPopups);
  stats.Props().AddInt64("Spams", StatSpams);
  // The final save writes every project's file too.
  Projects.ToXml(elems, final ? std::function<void(TSProject&)>([this](TSProject& project) {
                   try {
                     SaveProjectNow(project);
                   } catch (const std::exception& e) {
                     Log(platform::ExceptionText(e));
                   }
                 })
                              : nullptr);
  if (Options.SaveHistory) {
    History.ToXml(elems);
  } else {
    // An empty History element replaces a history that is not kept.
    elems.Add("History");
  }
  for (auto [name, scheduler] :
       {std::pair{"DownloadsWeb", &WebScheduler}, std::pair{"DownloadsFtp", &FtpScheduler},
        std::pair{"DownloadsNntp", &NntpScheduler}}) {
    // Straight into the document: a copy would double the memory of a long list.
    scheduler->Downloads.SaveToXml(elems.Add(name));
  }
  for (TXuXmlElem* live : {&Proxies, &FtpBrowser, &HttpBrowser, &Sounds, &NntpHosts, &PopupUrls,
                           &PopupTitles, &Filters}) {
    elems.AddElem(*live);
  }
  Categories.ToXml(elems);
  elems.AddElem(PopSpamRules);
  elems.AddElem(PopCommandSenders);
  return doc;
}

std::vector<TSDownload*> TSucker::OpenDownloads() const {
  std::vector<TSDownload*> open;
  ForEachDownload([&](TSDownload& d) {
    // Includes downloads whose output is closed but still has unflushed data.
    if (d.Output->IsOpen() || d.Output->Unflushed()) open.push_back(&d);
  });
  return open;
}

void TSucker::WriteAfterFlush(const std::string& path, bool final, bool durable) {
  // The text is built on this thread before the writer takes over.
  std::string content = BuildOptions(final)->SaveToString();
  // Saved parts claim what was written so far: those bytes reach the disk first, or after a
  // power cut a resumed download would take zeros for data.
  const std::vector<TSDownload*> open = ListedOnly(OpenDownloads());
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::vector<int> fds = OutputsToSync(open, done);
  writer_.Write(path, std::move(content), durable, std::move(fds),
                [noted = claims_.Note(open), done] {
                  noted();
                  *done = true;
                });
}

std::vector<int> TSucker::OutputsToSync(const std::vector<TSDownload*>& open,
                                        const std::shared_ptr<std::atomic<bool>>& done) {
  std::vector<int> fds;
  for (const TSDownload* d : open) {
    // A stopped download's file too: the save records its parts as fetched.
    for (const int fd : {d->Output->Duplicate(), d->Output->DuplicateUnflushed(done)})
      if (fd >= 0) fds.push_back(fd);
  }
  return fds;
}

void TSucker::SaveOptions(const std::string& path, bool final) {
  WriteAfterFlush(path, final, true);
  writer_.Flush();
}

void TSucker::SaveSoon(bool durable) {
  // Coalesces calls. Every call before the posted task runs yields one save, and a durable request
  // from any of them makes that save durable. For example, SaveSoon(false) then SaveSoon(true)
  // produces one durable write.
  if (optionsPath_.empty() || shuttingDown_ || !optionsLoaded_) return;
  saveDurable_ = saveDurable_ || durable;
  if (savePosted_) return;
  savePosted_ = true;
  loop_.post([this] {
    // The flags are cleared before writing, so a SaveSoon made during the write posts a new save.
    savePosted_ = false;
    const bool durable = saveDurable_;
    saveDurable_ = false;
    if (shuttingDown_) return;
    try {
      // Written on the writer's thread: the transfers wait for this one.
      WriteAfterFlush(optionsPath_, false, durable);
    } catch (const std::exception& e) {
      Log(platform::ExceptionText(e));
    }
  });
}

void TSucker::SaveNow() {
  if (optionsPath_.empty() || shuttingDown_ || !optionsLoaded_) return;
  // The downloads that stream into open files are saved as far as a flushed save had them:
  // this save waits for no flush of their data.
  const std::vector<TSDownload*> open = ListedOnly(OpenDownloads());
  try {
    claims_.Use(open);
    std::string content;
    try {
      content = BuildOptions(false)->SaveToString();
    } catch (...) {
      claims_.Release(open);
      throw;
    }
    claims_.Release(open);
    // Written at once on this thread and not durable; nothing is flushed first.
    writer_.WriteNow(optionsPath_, content, false);
  } catch (const std::exception& e) {
    Log(platform::ExceptionText(e));
  }
}

void TSucker::SavePeriodically() {
  // The options are saved only while downloads are active, at every timer tick.
  if (ActiveCount() > 0) SaveSoon(false);
  // A running project's file about every 30 s, so a crash loses little of its crawl; its
  // downloads' files are flushed first, so the saved parts never run ahead of the data.
  const auto now = Clock::now();
  for (int i = 0; i < Projects.Count(); ++i) {
    TSProject& project = Projects.Items(i);
    // Projects with no file, or saved less than 30 s ago, are skipped.
    if (project.FileName.empty() || now - project.LastSaved < std::chrono::seconds(30)) continue;
    WriteProjectAfterFlush(project, false);
  }
}

bool TSucker::Relaunch() const {
  return FileExists(home_ + "/relaunch.dat");
}

void TSucker::SetRelaunch(bool on) {
  const std::string path = home_ + "/relaunch.dat";
  if (on && !FileExists(path)) {
    // An empty file is the marker; only its existence is checked.
    if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
  } else if (!on) {
    std::remove(path.c_str());
  }
}

void TSucker::SetLimitHistory(int64_t limit) {
  Options.LimitHistory = limit;
  History.Trim();
}

void TSucker::ChangeOptions(const std::function<void(TSOptions&)>& change) {
  // Kept to compare with after the change, so the folder is set and created only when it changed.
  const std::string dir = Options.DownloadDir;
  change(Options);
  ApplySchedulerOptions();
  if (Options.DownloadDir != dir) SetDownloadDir(Options.DownloadDir);
  History.Trim();
  ApplyWatchers();
  SaveSoon();
  OptionsChanged();
  // A higher MaxFiles lets more downloads start.
  KickSchedulers();
}

void TSucker::SetMainGeometry(int64_t left, int64_t top, int64_t width, int64_t height,
                              int64_t barWidth) {
  Options.MainLeft = left;
  Options.MainTop = top;
  Options.MainWidth = width;
  Options.MainHeight = height;
  Options.BarWidth = barWidth;
}

// ---------------------------------------------------------------- helpers

int TSucker::NextId() {
  int32_t id = nextId_;
  // Wraps from INT32_MAX to 1, so ids stay positive and 0 is never issued.
  nextId_ = nextId_ == INT32_MAX ? 1 : nextId_ + 1;
  return id;
}

void TSucker::SetForRun(int64_t TSOptions::*option, int64_t value) {
  auto it = std::find_if(runValues_.begin(), runValues_.end(),
                         [option](const TRunValue& entry) { return entry.Option == option; });
  // The first override records the value it replaces as Kept. Later overrides only change Run, so
  // Kept stays the value from before the first one.
  if (it == runValues_.end()) {
    runValues_.push_back({option, value, Options.*option});
  } else {
    it->Run = value;
  }
  Options.*option = value;
}

std::string TSucker::FormatSize(int64_t bytes) {
  // Zero shows as empty text. Up to 1024 bytes shows as bytes; larger values are divided by 1024
  // up to three times.
  if (bytes == 0) return "";
  const TSMessages& m = Msg();
  if (bytes <= 1024) return std::to_string(bytes) + " " + m.SizeBytes;
  double value = static_cast<double>(bytes);
  int steps = 0;
  while (value > 1024 && steps < 3) {
    value /= 1024;
    ++steps;
  }
  const std::string units[] = {"", " " + m.SizeKB, " " + m.SizeMB, " " + m.SizeGB};
  char text[64];
  // For example, 1536 gives 1.5 after one step, printed as " 1.5" plus the KB text before the
  // leading space is removed. Gigabytes get three decimals.
  std::snprintf(text, sizeof text, steps == 3 ? "%4.3f%s" : "%4.1f%s", value, units[steps].c_str());
  std::string result(text);
  result.erase(0, result.find_first_not_of(' '));
  return result;
}

std::string TSucker::FormatSizeOrZero(int64_t bytes) {
  // Zero shows as "0 k" here instead of empty.
  return bytes == 0 ? "0 k" : FormatSize(bytes);
}

void TSucker::ForEachDownload(const std::function<void(TSDownload&)>& fn) const {
  for (const TCatSucker* scheduler : {&WebScheduler, &FtpScheduler, &NntpScheduler}) {
    for (int i = 0; i < scheduler->Downloads.Count(); ++i) fn(scheduler->Downloads.Item(i));
  }
}

TSDownload* TSucker::FindDownload(const std::string& id) const {
  for (const TCatSucker* scheduler : {&WebScheduler, &FtpScheduler, &NntpScheduler}) {
    if (TSDownload* d = scheduler->Downloads.FindById(id)) return d;
  }
  return nullptr;
}

int TSucker::ActiveCount() const {
  int count = 0;
  ForEachDownload([&](TSDownload& d) { count += d.Status == dsActive; });
  return count;
}

int TSucker::PendingCount() const {
  // A project counts the files it still has to fetch; its records are among them already.
  int count = 0;
  for (int i = 0; i < Projects.Count(); ++i) {
    const TSProject& project = Projects.Items(i);
    // A project adds the files it has still to fetch, never less than zero. Downloads with a
    // project are not counted again below.
    count += std::max(project.TotalFiles - project.CurrentFiles, 0);
  }
  ForEachDownload([&](TSDownload& download) { count += download.Project == nullptr; });
  return count;
}

std::string TSucker::DownloadDir() {
  if (Options.DownloadDir.empty()) SetDownloadDir(platform::MorvexHome::UserDownloadDir());
  MakeDirs(Options.DownloadDir);
  return Options.DownloadDir;
}

void TSucker::SetDownloadDir(const std::string& path) {
  // Always ends in a slash. If the folder cannot be created, the home's Downloads folder is used
  // instead.
  Options.DownloadDir = WithSlash(path.empty() ? platform::MorvexHome::UserDownloadDir() : path);
  if (!MakeDirs(Options.DownloadDir)) {
    Options.DownloadDir = home_ + "/Downloads/";
    MakeDirs(Options.DownloadDir);
  }
}

std::string TSucker::SpoolDir() {
  // The news spool defaults to the home's Spool folder and is created on every call.
  std::string dir = Options.NntpSpool.empty() ? home_ + "/Spool/" : WithSlash(Options.NntpSpool);
  MakeDirs(dir);
  return dir;
}

void TSucker::KickSchedulers() {
  // Bulk changes, stopping and shutdown turn every kick into a no-op; each bulk change kicks once
  // when it ends.
  if (bulkChange_ || stopping_ || shuttingDown_) return;
  // By id: a project may end, and leave the list, during its pass.
  std::vector<int> projects;
  // Ids are snapshotted because Execute can finish a project and remove it from the list.
  for (int i = 0; i < Projects.Count(); ++i) projects.push_back(Projects.Items(i).Id);
  for (int id : projects) {
    if (TSProject* project = Projects.FindById(id)) project->Execute();
  }
  for (TCatSucker* scheduler : {&WebScheduler, &FtpScheduler, &NntpScheduler}) {
    scheduler->StartNext(Options.UseRobin, random_);
  }
}

void TSucker::StopActive() {
  ForEachDownload([](TSDownload& d) {
    if (d.Status == dsActive) d.SetStatus(dsWaiting);
  });
}

bool TSucker::Chance(int n) {
  // True with probability 1 in n; n must be at least 1.
  return std::uniform_int_distribution<int>(0, n - 1)(random_) == 0;
}

// ---------------------------------------------------------------- meter

void TSucker::AddTransferred(int64_t bytes) {
  // Negative byte counts and any bytes after shutdown are ignored.
  if (shuttingDown_ || bytes < 0) return;
  Options.DownloadSize += bytes;
  speed_.Add(bytes);
  Tick();
}

int64_t TSucker::CurrentSpeed() {
  // The speed drops to zero when nothing is active, or when it was last computed 2 s or more ago.
  if (ActiveCount() == 0 || Clock::now() - speed_.Computed() >= std::chrono::seconds(2)) {
    speed_.ResetSpeed();
  }
  RefreshTray();
  return speed_.Speed();
}

void TSucker::Tick() {
  if (shuttingDown_) return;
  RefreshTray();
  SpeedChanged();
  // While the speed is zero, about one tick in 20 kicks the schedulers, to restart downloads that
  // are waiting.
  if (speed_.Speed() == 0 && Chance(20)) KickSchedulers();
}

void TSucker::RefreshTray() {
  const bool on = speed_.Speed() != 0;
  // Calls SetTrayIcon only on the first call or when the on/off state changes.
  if (trayShown_ && on == trayOn_) return;
  trayShown_ = true;
  trayOn_ = on;
  if (Outputs.SetTrayIcon) Outputs.SetTrayIcon(on);
}

// ---------------------------------------------------------------- delete spool

void TSucker::AddToDeleteSpool(std::unique_ptr<TSObject> object) {
  if (!object) return;
  Log("Adding to delete spool " + object->ClassName(), true);
  deleteSpool_.push_back(std::move(object));
}

void TSucker::CleanDeleteSpool() {
  if (deleteSpool_.empty()) return;
  // Each object leaves the spool before it is released: a release that turns the loop (a news
  // project waiting for its extractions) may come back here.
  const bool detail = Options.DetailLog;
  try {
    if (detail) Log("Cleaning delete spool");
    while (!deleteSpool_.empty()) {
      // Each object leaves the spool before it is destroyed at the end of the iteration, so a
      // release that runs the loop and comes back here finds a consistent spool.
      std::unique_ptr<TSObject> object = std::move(deleteSpool_.front());
      deleteSpool_.pop_front();
      if (detail) Log("Freeing " + object->ClassName());
    }
    if (detail) Log("Cleaning delete spool End");
  } catch (...) {
  }
  deleteSpool_.clear();
}

// ---------------------------------------------------------------- log and notifications

void TSucker::Log(const std::string& text, bool detail) {
  // A call from another thread is handed to the main thread with invoke and waits for it there.
  // Failures are swallowed.
  if (!loop_.isMainThread()) {
    try {
      loop_.invoke([&] { Log(text, detail); });
    } catch (...) {
    }
    return;
  }
  if (!Logs(detail)) return;
  // The size limit is reapplied on each line, so a change of LogMaxSize takes effect at the next
  // line.
  log_.SetMaxBytes(Options.LogMaxSize);
  log_.Append(text);
}

bool TSucker::Logs(bool detail) const {
  // Before the options are loaded, UseLog is ignored so startup lines are kept. Detail lines
  // always also need DetailLog.
  if (!Options.UseLog && optionsLoaded_) return false;
  return !detail || Options.DetailLog;
}

void TSucker::LogDownload(const std::string& message, const TSDownload& download,
                          const std::string& reason) {
  // Project downloads are left out of the log when HistoryNoProject is on.
  if (download.Project && Options.HistoryNoProject) return;
  Log(message + download.Url + (reason.empty() ? "" : ": " + reason));
}

void TSucker::Hint(const std::string& text) {
  Log("HINT " + text, true);
  if (Hooks.OnHint && !shuttingDown_) Hooks.OnHint(text);
}

void TSucker::Balloon(const std::string& title, const std::string& text, int ms) {
  Log("Ballon " + title + "/" + text, true);
  // The title is cut to 63 characters and the text to 255.
  if (Outputs.ShowBalloon) Outputs.ShowBalloon(title.substr(0, 63), text.substr(0, 255), ms);
}

void TSucker::NotifyUser(const std::string& title, const std::string& text) {
  // Shown only while the window is minimized with HintsMinimized on and hints not disabled. It
  // uses a balloon when minimizing to the tray, otherwise a hint window.
  if (Options.HintsDisabled || !Options.HintsMinimized || !minimized_) return;
  if (Options.MinimizeTray && Outputs.ShowBalloon) {
    Balloon(title, text, 5000);
  } else if (Outputs.ShowHintWindow) {
    Outputs.ShowHintWindow(title, text);
  }
}

void TSucker::PlaySound(const std::string& event) {
  Log("Play Sound " + event, true);
  if (Options.NoSound) return;
  try {
    const TXuXmlElem* elem = Sounds.Elems().Find(event);
    if (!elem || elem->Value.empty()) return;
    std::string path = elem->Value;
    // A relative sound path is resolved against the home.
    if (path.front() != '/') path = home_ + "/" + path;
    if (Outputs.PlaySoundFile) {
      Outputs.PlaySoundFile(path);
    } else {
      // Nothing can play without the desktop: the log tells what would have sounded.
      Log("Sound " + event + ": " + path);
    }
  } catch (...) {
  }
}

bool TSucker::OpenPath(const std::string& path) {
  // The desktop's handler is used when one is set, otherwise the platform default.
  return Outputs.OpenFile ? Outputs.OpenFile(path) : platform::OpenWithDefaultHandler(path);
}

void TSucker::SetMinimized(bool minimized) {
  minimized_ = minimized;
  Log(minimized ? "Application Minimized " : "Application Restored ", true);
}

// ---------------------------------------------------------------- texts

std::string TSucker::LanguagesDir() const {
  return platform::MorvexHome::ResourcesDir() + "/Languages";
}

bool TSucker::SetLanguage(const std::string& name) {
  const std::string file = TVnTranslator::LanguageFile(LanguagesDir(), name);
  if (!FileExists(file)) return false;
  TVnTranslator translator;
  if (!translator.LoadLanguage(file, messages_)) return false;
  Options.Language = name;
  return true;
}

// ---------------------------------------------------------------- hooks

namespace {
template <typename Fn, typename... Args>
void RaiseSwallowing(const Fn& fn, Args&... args) {
  if (!fn) return;
  try {
    fn(args...);
  } catch (...) {
  }
}
}  // namespace

void TSucker::DownloadChanged(TSDownload& download) {
  if (!shuttingDown_) RaiseSwallowing(Hooks.OnDownloadChanged, download);
}

void TSucker::DownloadRemoved(TSDownload& download) {
  // Unlike the other hooks, this one is raised during shutdown too and its exceptions are not
  // swallowed.
  if (Hooks.OnDownloadRemoved) Hooks.OnDownloadRemoved(download);
}

void TSucker::ProjectChanged(TSProject& project) {
  if (!shuttingDown_) RaiseSwallowing(Hooks.OnProjectChanged, project);
}

void TSucker::ProjectRemoved(TSProject& project) {
  if (!shuttingDown_ && Hooks.OnProjectRemoved) Hooks.OnProjectRemoved(project);
}

void TSucker::HistoryAdded(TSHistoryItem& item) {
  if (!shuttingDown_ && Hooks.OnHistoryAdded) Hooks.OnHistoryAdded(item);
}

void TSucker::HistoryRemoved(TSHistoryItem& item) {
  if (!shuttingDown_ && Hooks.OnHistoryRemoved) Hooks.OnHistoryRemoved(item);
}

void TSucker::SpeedChanged() {
  if (!shuttingDown_ && Hooks.OnSpeedChanged) Hooks.OnSpeedChanged();
}

void TSucker::OptionsChanged() {
  if (!shuttingDown_ && Hooks.OnOptionsChanged) Hooks.OnOptionsChanged();
}

// ---------------------------------------------------------------- downloads

void TSucker::ApplySchedulerOptions() {
  WebScheduler.MaxSpeed = Options.MaxWebSpeed;
  WebScheduler.MaxFiles = static_cast<int32_t>(Options.MaxWebFiles);
  WebScheduler.SpeedLimit = Options.WebSpeedLimit;
  FtpScheduler.MaxSpeed = Options.MaxFtpSpeed;
  FtpScheduler.MaxFiles = static_cast<int32_t>(Options.MaxFtpFiles);
  FtpScheduler.SpeedLimit = Options.FtpSpeedLimit;
  NntpScheduler.MaxSpeed = Options.MaxNntpSpeed;
  NntpScheduler.MaxFiles = static_cast<int32_t>(Options.MaxNntpFiles);
  NntpScheduler.SpeedLimit = Options.NntpSpeedLimit;
}

void TSucker::LoadDownloads(const TXuXmlElem* elem) {
  // A record that throws ends this list's loading; records already added stay. A null record is
  // skipped.
  if (!elem) return;
  try {
    for (int i = 0; i < elem->Elems().Count(); ++i) {
      std::unique_ptr<TSDownload> record = TSDownloads::ReadRecord(elem->Elems().Item(i));
      if (!record) continue;
      DownloadChanged(*record);
      record->Scheduler().Downloads.AddUnique(std::move(record));
    }
  } catch (...) {
  }
}

TSDownload* TSucker::AddDownload(const std::string& url, const std::string& referer,
                                 bool forProject) {
  // A line break would forge log lines as well as requests: logged with its bytes escaped.
  const std::string shown = EncodeControlChars(url);
  Log("Add Download " + shown, true);
  const std::string trimmed = Trim(url);
  // Control characters in the trimmed URL refuse it outright, and null is returned.
  if (const std::string refusal = ControlCharRefusal(trimmed); !refusal.empty()) {
    Log("Add Download refused " + shown + ": " + refusal);
    return nullptr;
  }
  TSDownload* record = nullptr;
  // A URL with none of the three schemes adds nothing and returns null.
  if (THttpUrl::IsWeb(trimmed)) {
    // A project's record is named by the project: no plain download name is worked out first.
    auto& http = static_cast<TSDHttp&>(WebScheduler.Downloads.AddUrl(trimmed, !forProject));
    http.Referer = EncodeControlChars(referer);
    record = &http;
  } else if (StartsWithNoCase(trimmed, "ftp://")) {
    record = &FtpScheduler.Downloads.AddUrl(trimmed);
  } else if (StartsWithNoCase(trimmed, "news://")) {
    record = &NntpScheduler.Downloads.AddUrl(trimmed);
  }
  if (record) {
    record->Priority = static_cast<uint16_t>(Options.DownloadPriority);
    // Project downloads do not save the lists here.
    if (!forProject) SaveSoon();
  }
  Log(Msg().LogDownAdd + shown);
  return record;
}

void TSucker::DownloadFinished(TSDownload& download) {
  const uint8_t status = download.Status;
  if (status == dsDone) Hint(ReplaceVar(Msg().HintEnd, "%url%", download.Name));
  // Failed downloads stay listed; every other finished download is removed and goes to the spool.
  if (status != dsFailed) {
    // The record may still be on the call stack: release it when idle.
    TCatSucker& scheduler = download.Scheduler();
    if (std::unique_ptr<TSDownload> owned = scheduler.RemoveById(download.Id)) {
      DownloadRemoved(*owned);
      AddToDeleteSpool(std::move(owned));
    }
  }
  if (status == dsDone) PlaySound("DownComplete");
  MinimizeWhenDone();
  // Every status change saves the lists already (SaveSoon), more often than one finished
  // download in ten.
}

void TSucker::MinimizeWhenDone() {
  if (Options.MinimizeDone && PendingCount() == 0 && Outputs.Minimize) Outputs.Minimize();
}

void TSucker::PauseDownloads(const std::vector<TSDownload*>& downloads) {
  // Each SetStatus's kick is suppressed; one kick follows once all are paused.
  bulkChange_ = true;
  for (TSDownload* d : downloads) d->SetStatus(dsPaused);
  bulkChange_ = false;
  KickSchedulers();
}

void TSucker::StartDownloads(const std::vector<TSDownload*>& downloads) {
  for (TSDownload* d : downloads) {
    // Active downloads are left as they are, so starting them again does not restart them.
    if (d->Status != dsActive) d->SetStatus(dsWaiting);
  }
  KickSchedulers();
}

void TSucker::CancelDownloads(const std::vector<TSDownload*>& downloads, bool deletePartFiles) {
  bulkChange_ = true;
  for (TSDownload* d : downloads) {
    // A cancelled record leaves its list through the finished handling; one that is still
    // listed afterwards (already failed, say) is released here.
    d->SetStatus(dsCancelled);
    if (deletePartFiles) d->DeletePartFile();
    TCatSucker& scheduler = d->Scheduler();
    // Records the finished handling already removed are skipped, so none is removed twice.
    if (scheduler.Downloads.FindById(d->Id)) {
      std::unique_ptr<TSDownload> owned = scheduler.RemoveById(d->Id);
      DownloadRemoved(*owned);
      AddToDeleteSpool(std::move(owned));
    }
  }
  bulkChange_ = false;
  KickSchedulers();
}

void TSucker::AddToHistory(TSDownload& download) {
  // The new history entry is filled from the download before it is put in a category.
  TSHistoryItem& entry = History.Add();
  entry.FillFromDownload(download);
  entry.Categorize();
}
