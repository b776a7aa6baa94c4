#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/ClassOptions.h"
#include "core/LogFile.h"
#include "core/RateWindow.h"
#include "core/SObject.h"
#include "core/SuckerHooks.h"
#include "core/VnVarClass.h"
#include "core/XuXml.h"
#include "engine/ClassCatSucker.h"
#include "engine/ClassThreadMeter.h"
#include "engine/FlushedClaims.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryCats.h"

#include "platform/BackgroundWriter.h"
#include "platform/FileLock.h"
#include "project/ClassProjects.h"

namespace platform {
class MainLoop;
}  // namespace platform

class TSPopChecker;
class TSPopup;

// The application controller: owns every long-lived object and every setting, counts the
// transferred bytes, and tells the interface about changes through its hooks. It lives on the
// main thread; other threads reach it only through the loop's invoke.
class TSucker {
 public:
  // `instanceLock` is the held single-instance lock; the controller releases it on destruction.
  TSucker(std::string home, platform::MainLoop& loop,
          std::unique_ptr<platform::FileLock> instanceLock);
  ~TSucker();
  TSucker(const TSucker&) = delete;
  TSucker& operator=(const TSucker&) = delete;

  TSOptions Options;
  TSuckerHooks Hooks;
  TSuckerOutputs Outputs;

  const std::string& Home() const { return home_; }
  std::string OptionsPath() const { return home_ + "/options.xml"; }
  platform::MainLoop& Loop() { return loop_; }

  // --- start-up and shutdown
  // The core of opening the main window: false when there is no options file to load (the
  // caller reports OptionsMissing and ends).
  bool Start();
  // Holds the loaded lock for the life of the process, waiting up to 60 s while an earlier
  // instance that is still shutting down holds it.
  void SignalLoaded();
  void Shutdown();
  bool ShuttingDown() const { return shuttingDown_; }
  static std::string BuildText();

  // --- options
  void LoadOptions(const std::string& path);
  // Saves the options once the current work is done; many requests in a row make one save.
  // Lists are saved whenever a download is added or changes status, and every few seconds
  // while transfers run, so a crash loses at most a few seconds of progress. Progress saves
  // (`durable` off) skip the flush to disk: it would stall the transfers.
  void SaveSoon(bool durable = true);
  // Saves the lists at once and waits until the file is replaced: a download's file must be
  // on record before it is created, or a kill right after would leave it unclaimed.
  void SaveNow();
  void SaveOptions(const std::string& path, bool final);
  std::unique_ptr<TXuXml> BuildOptions(bool final);
  bool FirstLaunch() const { return firstLaunch_; }
  // After a damaged options file was loaded: what was kept and where the damaged copy lies, in
  // the current language; empty otherwise.
  std::string RecoveryNotice() const;
  // The browser helper may start Morvex when "relaunch.dat" lies in the home.
  bool Relaunch() const;
  void SetRelaunch(bool on);
  // Stores the option and trims the history to it at once.
  void SetLimitHistory(int64_t limit);
  // Changes settings as the window's switches and dialogs do: the schedulers, the download
  // directory and the history follow at once, the options are saved and the window is told.
  void ChangeOptions(const std::function<void(TSOptions&)>& change);
  // A value for this run only (the command line's --tries): in force from now on, and over
  // what a later load reads, while the options file keeps the value it replaced.
  void SetForRun(int64_t TSOptions::*option, int64_t value);
  // The window's place, given while the options are being saved (so no save of its own).
  void SetMainGeometry(int64_t left, int64_t top, int64_t width, int64_t height, int64_t barWidth);

  // --- helpers used everywhere
  int NextId();
  static std::string FormatSize(int64_t bytes);
  static std::string FormatSizeOrZero(int64_t bytes);
  int ActiveCount() const;
  // Every record of the three lists.
  void ForEachDownload(const std::function<void(TSDownload&)>& fn) const;
  // The listed record with that identifier, in any of the three lists; null when none.
  TSDownload* FindDownload(const std::string& id) const;
  int PendingCount() const;
  std::string DownloadDir();
  void SetDownloadDir(const std::string& path);
  std::string SpoolDir();
  void KickSchedulers();
  // Set around changes of many items at once; the caller kicks once when done.
  void SetBulkChange(bool on) { bulkChange_ = on; }
  void StopActive();

  // --- downloads
  // Creates a record in the list its scheme selects (http, ftp, news); null for any other
  // scheme. The caller kicks the schedulers once it has added what it wanted.
  // A project's record (`forProject`) is saved with the project, not in the lists.
  TSDownload* AddDownload(const std::string& url, const std::string& referer = "",
                          bool forProject = false);
  // A record of no project reached done, cancelled or failed.
  void DownloadFinished(TSDownload& download);
  // After any download ended: minimises the window when MinimizeDone is on and nothing is
  // left to fetch.
  void MinimizeWhenDone();
  void AddToHistory(TSDownload& download);
  // Moves a finished file to another file system without stalling the transfers: copied on a
  // worker, then, on the main thread, named, recorded in its history entry (found by `from`;
  // `open` opens it there) and the original removed. A kill during the copy leaves the file
  // where it was and no copy behind.
  void MoveAcrossDevices(const std::string& from, const std::string& to, bool open);
  // The user's commands on a selection of records.
  void PauseDownloads(const std::vector<TSDownload*>& downloads);
  void StartDownloads(const std::vector<TSDownload*>& downloads);
  // `deletePartFiles`: their partial files go too, else what arrived stays.
  void CancelDownloads(const std::vector<TSDownload*>& downloads, bool deletePartFiles = false);

  // --- transfer meter
  void AddTransferred(int64_t bytes);
  int64_t CurrentSpeed();
  void Tick();

  // --- delete spool
  void AddToDeleteSpool(std::unique_ptr<TSObject> object);
  void CleanDeleteSpool();

  // --- log and notifications
  void Log(const std::string& text, bool detail = false);
  // Whether Log writes such a line at all (main thread).
  bool Logs(bool detail) const;
  // A download's start or end line, `message` and its URL, then `reason` (a failure's) when
  // there is one; none for a project's download while HistoryNoProject is on.
  void LogDownload(const std::string& message, const TSDownload& download,
                   const std::string& reason = "");
  void Hint(const std::string& text);
  void Balloon(const std::string& title, const std::string& text, int ms);
  void NotifyUser(const std::string& title, const std::string& text);
  void PlaySound(const std::string& event);
  // Hands a file or folder to the desktop's default handler (Outputs.OpenFile when set).
  bool OpenPath(const std::string& path);
  void SetMinimized(bool minimized);
  bool Minimized() const { return minimized_; }
  bool TrayOn() const { return trayOn_; }

  // --- statistics (DownloadSize lives in the options)
  int32_t StatAds = 0;
  int32_t StatPopups = 0;
  int32_t StatSpams = 0;

  // --- capture: the last URL taken from the browser or the clipboard, and when
  std::string LastCapturedUrl;
  std::chrono::steady_clock::time_point LastCaptureTime{};

  // --- texts
  TVnVarClass& Messages() { return messages_; }
  bool SetLanguage(const std::string& name);
  std::string LanguagesDir() const;

  // --- hooks, raised unless shutting down (OnDownloadRemoved always)
  void DownloadChanged(TSDownload& download);
  void DownloadRemoved(TSDownload& download);
  void ProjectChanged(TSProject& project);
  void ProjectRemoved(TSProject& project);
  void HistoryAdded(TSHistoryItem& item);
  void HistoryRemoved(TSHistoryItem& item);
  void SpeedChanged();
  void OptionsChanged();

  // Finished downloads, held to LimitHistory, and the categories they are sorted into.
  TSHistory History{true, true};
  TSHistoryCats Categories;

  // The status bar's picture of the last 80 seconds, as the meter thread last drew it.
  TSSpeedGraph SpeedGraph;

  // --- the three protocol schedulers and their lists
  TCatSucker WebScheduler, FtpScheduler, NntpScheduler;

  // --- projects: each runs before the schedulers on every pass; one that ends leaves the list
  // through the delete spool.
  TSProjects Projects;
  // Off: the projects the options list are not opened, only written back (set before Start).
  bool OpenListedProjects = true;
  TSProject& AddProject(std::unique_ptr<TSProject> project);
  void SaveProjects();
  // The front of the recent projects (ProjectHistory), at most kRecentProjects of them.
  void RememberProject(const std::string& file);
  static constexpr size_t kRecentProjects = 10;
  // Writes the project's file and waits for it (readable by the user only). Throws
  // std::system_error.
  void SaveProjectNow(TSProject& project);

  // --- live option sections, written back as they are
  TXuXmlElem Proxies{"Proxies"}, FtpBrowser{"FtpBrowser"}, HttpBrowser{"HttpBrowser"},
      NntpHosts{"NntpHosts"}, Sounds{"Sounds"}, PopAccounts{"PopAccounts"}, Columns{"Columns"},
      PopupUrls{"PopupUrls"}, PopupTitles{"PopupTitles"}, PopSpamRules{"PopSpamRules"},
      Filters{"Filters"}, PopCommandSenders{"PopCommandSenders"};

  // --- the watchers that run for a whole session (not for --once or a project run)
  std::unique_ptr<TSPopChecker> PopChecker;
  std::unique_ptr<TSPopup> PopupKiller;
  // Starts what the options switch on; Shutdown stops them.
  void StartWatchers();
  // Follows the options' switches of the watchers (PopEnable, the Popup flags and titles).
  void ApplyWatchers();

  // A chance of one in `n`, from the generator seeded at start.
  bool Chance(int n);

 private:
  using Clock = std::chrono::steady_clock;

  void ApplyOptions(const TXuXmlElem& root);
  void ApplySchedulerOptions();
  void LoadDownloads(const TXuXmlElem* elem);
  void ReadFirstLaunch();
  void RefreshTray();

  std::string home_;
  platform::MainLoop& loop_;
  std::unique_ptr<platform::FileLock> instanceLock_;
  std::unique_ptr<platform::FileLock> loadedLock_;
  platform::BackgroundWriter writer_;
  TSLogFile log_;
  TVnVarClass messages_;
  std::mt19937 random_;

  std::deque<std::unique_ptr<TSObject>> deleteSpool_;
  std::unique_ptr<TSThreadMeter> meter_;

  void SavePeriodically();
  // Stops the copies of MoveAcrossDevices and waits for their workers.
  void EndMoves();
  // The downloads whose files are open (they stream data the lists' saves claim), or closed
  // since their last flush.
  std::vector<TSDownload*> OpenDownloads() const;
  // Hands the lists to the writer, to be written once the open files' data is flushed.
  void WriteAfterFlush(const std::string& path, bool final, bool durable);
  // The same for a project's file (its downloads are saved there).
  void WriteProjectAfterFlush(TSProject& project, bool durable);
  // Duplicates of the files' descriptors, for the writer to flush before a save that claims
  // their data; it sets `done` once over.
  static std::vector<int> OutputsToSync(const std::vector<TSDownload*>& open,
                                        const std::shared_ptr<std::atomic<bool>>& done);
  // Copies a damaged options file aside and notes what of it was read whole (`kept`).
  void KeepDamagedOptions(const std::string& path, const TXuXmlElem& kept);

  bool shuttingDown_ = false;
  // From the first step of Shutdown: nothing starts while the stopped transfers wind down.
  bool stopping_ = false;
  bool savePosted_ = false;
  bool saveDurable_ = false;
  TSFlushedClaims claims_;
  uint64_t saveTimer_ = 0;
  bool optionsLoaded_ = false;
  bool bulkChange_ = false;
  bool firstLaunch_ = false;
  bool minimized_ = false;
  bool trayOn_ = false;
  bool trayShown_ = false;
  int32_t nextId_ = 1;
  std::string optionsPath_;
  std::vector<std::thread> movers_;
  std::atomic<bool> stopMoves_{false};
  // Set when the options file was damaged: the lists kept and the copy of the damaged file.
  std::string recoveredLists_;
  std::string damagedCopy_;
  Clock::time_point startTime_;
  // The options set for this run, each with the value the file keeps.
  struct TRunValue {
    int64_t TSOptions::*Option;
    int64_t Run;
    int64_t Kept;
  };
  std::vector<TRunValue> runValues_;

  TSpeedMeter speed_{TSpeedMeter::kTransferSpan, TSpeedMeter::kTransferRestart};
};

// The single controller of the process (null before construction and after release).
TSucker* Sucker();
