/*
 * Runs a one-shot download session on the normal engine. Queue adds or resumes the given URLs, or
 * takes up the waiting and active records when none are given. It also starts the NZB jobs on a
 * worker thread and installs the controller's change, removal and decode hooks. Run drives the
 * main loop, where a 250 ms timer re-reads every tracked record through Track, redraws the
 * progress block on a terminal and checks for the end. Track keeps openCount_ in step with Open,
 * so Finished needs no scan. Once the loop quits, Run joins the worker, prints the reports and
 * derives the exit status.
 */
#include "app/OnceRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/ConsoleUnits.h"
#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "core/UrlPasswords.h"
#include "core/XuXml.h"
#include "engine/ClassDFtp.h"
#include "engine/ClassDownload.h"
#include "engine/NzbImport.h"
#include "news/ClassNntpBinaries.h"
#include "platform/MainLoop.h"

namespace {

// Done, cancelled and failed are final for the run; any other status, paused included, counts as
// not ended.
bool Ended(uint8_t status) {
  return status == dsDone || status == dsCancelled || status == dsFailed;
}

}  // namespace

// Whether standard output is a terminal is fixed here for the whole run: redrawn progress lines on
// a terminal, otherwise one plain line per status change.
TOnceRunner::TOnceRunner(TSucker& sucker, std::vector<std::string> urls, std::string dir,
                         std::string resume)
    : sucker_(sucker),
      urls_(std::move(urls)),
      dir_(std::move(dir)),
      resume_(std::move(resume)),
      terminal_(isatty(1) != 0) {}

// Updates the record kept for a download from its live state. A download already tracked is taken
// out of openCount_ before its new state is judged and counted again only if still Open, so each
// download counts at most once.
void TOnceRunner::Track(TSDownload& download) {
  auto [it, added] = tracked_.try_emplace(download.Id);
  Tracked& t = it->second;
  // order_ holds each identifier once, in the order first tracked, which Draw and Report follow.
  if (added) order_.push_back(download.Id);
  if (!added && Open(t)) --openCount_;
  // What is printed never shows a password written into the URL.
  t.url = MaskUrlPasswords(download.Url);
  // Without a name of its own, the masked URL is shown instead.
  t.name = download.Name.empty() ? t.url : MaskUrlPasswords(download.Name);
  t.size = download.Size;
  t.error = MaskUrlPasswords(download.ErrorText);
  const uint8_t old = t.status;
  t.status = download.Status;
  // A waiting download whose scheduler allows no files can never start, so naming the option keeps
  // it out of openCount_. Without that, the run would wait for ever, and Report uses the name to
  // say why. Any other status clears it.
  t.blockedBy =
      t.status == dsWaiting && download.Scheduler().MaxFiles <= 0 ? LimitOption(download) : "";
  if (Open(t)) ++openCount_;
  // Prints one line per retry not yet printed, and only while a retry is scheduled (NextRetry not
  // 0). For example, RetryCount going 1 then 2 prints two lines, while a later tick still at 2
  // prints none.
  if (download.RetryCount > t.retries && download.NextRetry != 0) {
    t.retries = download.RetryCount;
    PrintAbove("retry " + std::to_string(download.RetryCount) + " of " +
               std::to_string(download.RetryLimit) + " in " + std::to_string(download.RetryWait) +
               " s " + t.url + ": " + t.error);
  }
  // Without a terminal only changes of status print. The announced flag keeps a download that
  // turns active again after a retry from being announced a second time.
  if (!terminal_ && old != t.status) {
    if (t.status == dsActive && !t.announced) {
      t.announced = true;
      std::printf("downloading %s\n", t.url.c_str());
    } else if (t.status == dsDone) {
      // A name of its own (a news article's subject) says what the file holds.
      const std::string named =
          download.Name.empty() || download.Name == FileNamePart(download.Filename)
              ? ""
              : " " + download.Name;
      std::printf("done %s (%s)%s\n", download.Filename.c_str(),
                  TConsoleUnits::Size(download.Progress).c_str(), named.c_str());
    } else if (t.status == dsFailed) {
      std::printf("failed %s: %s\n", t.url.c_str(), t.error.c_str());
    }
    std::fflush(stdout);
  }
}

// The worker thread's lambda uses this object, so it is joined before the members go away.
TOnceRunner::~TOnceRunner() {
  if (nzbThread_.joinable()) nzbThread_.join();
}

// NZB names among the arguments become jobs, and everything else stays in urls_ for Queue. A file
// that fails to load is kept in nzbErrors_ and skipped. With resume, the spool's pending jobs come
// first.
void TOnceRunner::QueueNzbs(bool resume) {
  if (resume) nzbJobs_ = TNzbJob::Pending(sucker_.SpoolDir());
  std::vector<std::string> urls;
  for (const std::string& arg : urls_) {
    if (!TNzbImport::IsNzbName(arg)) {
      urls.push_back(arg);
      continue;
    }
    try {
      nzbJobs_.push_back(TNzbJob::Create(arg, sucker_.SpoolDir(), sucker_.DownloadDir()));
    } catch (const std::exception& e) {
      nzbErrors_.push_back(arg + ": " + e.what());
    }
  }
  urls_ = std::move(urls);
  // Without jobs nzbDone_ keeps its true value, so Finished does not wait on NZB work.
  if (nzbJobs_.empty()) return;
  const TNzbJob::TSettings settings = TNzbImport::Settings(sucker_);
  nzbDone_ = false;
  // The jobs run one after another; an empty server list, or a job whose Run returns false, stops
  // the rest. The end is posted to the main loop, so nzbDone_ and EndWhenFinished run there rather
  // than on the worker.
  nzbThread_ = std::thread([this, settings] {
    for (const std::unique_ptr<TNzbJob>& job : nzbJobs_) {
      if (settings.Servers.empty()) break;
      if (!job->Run(settings)) break;
    }
    sucker_.Loop().post([this] {
      nzbDone_ = true;
      EndWhenFinished();
    });
  });
}

// Prints the load errors and a warning when jobs exist but no news server is set. It then prints
// each job file as done with its size or as incomplete with its missing segments.
void TOnceRunner::ReportNzbs() const {
  for (const std::string& error : nzbErrors_) std::fprintf(stderr, "morvex: %s\n", error.c_str());
  if (!nzbJobs_.empty() && sucker_.NntpHosts.Elems().Count() == 0)
    std::fprintf(stderr, "morvex: NZB files need a news server (NntpHosts)\n");
  for (const std::unique_ptr<TNzbJob>& job : nzbJobs_) {
    for (const TNzbJob::TFileState& file : job->Files()) {
      if (file.Missing == 0) {
        std::printf("done %s (%s)\n", file.Path.c_str(), TConsoleUnits::Size(file.Bytes).c_str());
      } else {
        std::printf("incomplete %s: %d of %d segments missing%s%s\n",
                    file.Path.empty() ? job->Name().c_str() : file.Path.c_str(), file.Missing,
                    file.Segments, file.Error.empty() ? "" : ", last: ", file.Error.c_str());
      }
    }
  }
  std::fflush(stdout);
}

void TOnceRunner::Queue() {
  // The directory is swapped only for this run; Run saves the old one first and Stop puts it back.
  if (!dir_.empty()) sucker_.SetDownloadDir(dir_);
  // Without arguments, what earlier runs left is finished.
  const bool resume = urls_.empty();
  QueueNzbs(resume);
  sucker_.SetBulkChange(true);
  if (resume) {
    // Finish what the lists hold: whatever is waiting (an interrupted transfer loads waiting)
    // or was already started while the lists loaded.
    sucker_.ForEachDownload([&](TSDownload& d) {
      if (d.Status == dsWaiting || d.Status == dsActive) Track(d);
    });
  }
  for (const std::string& url : urls_) {
    // FTP records keep their URL without the credentials written into it.
    std::string user, password;
    // For ftp, the URL is compared as stored, with its credentials split off; other URLs are
    // compared untrimmed, as given.
    const std::string trimmed = Trim(url);
    const std::string listed = StartsWithNoCase(trimmed, "ftp://")
                                   ? TSDFtp::SplitCredentials(trimmed, user, password)
                                   : url;
    TSDownload* existing = nullptr;
    // The first record with the same URL is taken, so a URL already listed is never added twice.
    sucker_.ForEachDownload([&](TSDownload& d) {
      if (!existing && d.Url == listed) existing = &d;
    });
    // A URL already listed is resumed, not added twice.
    if (existing) {
      // A record in any other state is set waiting again; an active one is left as it is.
      if (existing->Status != dsActive) existing->SetStatus(dsWaiting);
      Track(*existing);
    } else if (TSDownload* added = sucker_.AddDownload(url)) {
      Track(*added);
    } else {
      refused_.push_back(url);
    }
  }
  sucker_.SetBulkChange(false);
  // The hooks are set only after queueing, so the records above are tracked by direct calls, not
  // through these.
  sucker_.Hooks.OnDownloadChanged = [this](TSDownload& d) {
    // Besides the tracked downloads, any download that becomes waiting or active is taken up.
    if (tracked_.count(d.Id) || d.Status == dsWaiting || d.Status == dsActive) Track(d);
    if (Ended(d.Status)) EndWhenFinished();
  };
  sucker_.Hooks.OnDownloadRemoved = [this](TSDownload& d) {
    // The removed record's last state is kept, so Report and the exit status still see it.
    if (tracked_.count(d.Id)) Track(d);
    EndWhenFinished();
  };
  sucker_.Hooks.OnBinaryDecoded = [this](const std::string& path, int64_t size,
                                         const std::string& incomplete) {
    decoded_.push_back({path, size, incomplete});
  };
  // This call also ends a run with nothing to do: with no open download and no NZB jobs, Stop is
  // posted at once.
  sucker_.KickSchedulers();
  EndWhenFinished();
}

// The scheduler is matched by address, and anything that is neither the web nor the ftp scheduler
// is named as news.
const char* TOnceRunner::LimitOption(const TSDownload& download) const {
  const TCatSucker* scheduler = &download.Scheduler();
  if (scheduler == &sucker_.WebScheduler) return "MaxWebFiles";
  if (scheduler == &sucker_.FtpScheduler) return "MaxFtpFiles";
  return "MaxNntpFiles";
}

// The run is finished only when three things hold: the NZB worker has posted its end, no binaries
// are being decoded and no tracked download is Open.
bool TOnceRunner::Finished() const {
  if (!nzbDone_) return false;
  // The binaries the articles completed are still being decoded.
  if (TSNntpBinaries::LiveCount() > 0) return false;
  return openCount_ == 0;
}

bool TOnceRunner::Open(const Tracked& tracked) {
  return !Ended(tracked.status) && tracked.status != dsPaused && tracked.blockedBy.empty();
}

// An active download shows percent, speed, bytes so far, the total when known and the time left.
// Otherwise the line shows the error or the status word. The name is padded or cut to 40 columns,
// and the line is cut at 511 characters.
std::string TOnceRunner::Line(const Tracked& t, TSDownload* live) const {
  char text[512];
  if (live && live->Status == dsActive) {
    const std::string size =
        live->Size > 0 ? " of " + TConsoleUnits::Size(live->Size) : std::string();
    std::snprintf(text, sizeof text, "%-40.40s %3d%% %12s %10s%s %s", t.name.c_str(),
                  live->GetPercent(), TConsoleUnits::Speed(live->GetSpeed()).c_str(),
                  TConsoleUnits::Size(live->Progress).c_str(), size.c_str(),
                  live->GetTimeLeft().c_str());
  } else if (t.status == dsFailed) {
    std::snprintf(text, sizeof text, "%-40.40s failed: %s", t.name.c_str(), t.error.c_str());
  } else {
    std::snprintf(text, sizeof text, "%-40.40s %s", t.name.c_str(), StatusWord(t.status));
  }
  return text;
}

void TOnceRunner::PrintAbove(const std::string& line) {
  std::string out;
  // The progress lines are drawn again below it at the next tick.
  if (terminal_ && drawnLines_ > 0) out += "\x1b[" + std::to_string(drawnLines_) + "A\x1b[J";
  // With no block left on screen, the next Draw starts below the message instead of moving up.
  drawnLines_ = 0;
  std::fputs((out + line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The cursor moves up over as many lines as the last draw wrote, and each line is cleared with
// ESC[2K before it is rewritten. The tracked downloads come first, then one line per NZB file.
void TOnceRunner::Draw() {
  if (!terminal_) return;
  std::string out;
  if (drawnLines_ > 0) out += "\x1b[" + std::to_string(drawnLines_) + "A";
  int lines = 0;
  for (const std::string& id : order_) {
    out += "\x1b[2K" + Line(tracked_.at(id), sucker_.FindDownload(id)) + "\n";
    ++lines;
  }
  // A line per file of the NZB jobs: the share of its segments written.
  for (const std::unique_ptr<TNzbJob>& job : nzbJobs_) {
    for (const TNzbJob::TFileState& file : job->Files()) {
      char text[512];
      // The share of segments written; for example, 10 segments with 3 missing gives 70%, and a
      // file with no segments shows 0%.
      const int percent =
          file.Segments > 0 ? (file.Segments - file.Missing) * 100 / file.Segments : 0;
      std::snprintf(text, sizeof text, "%-40.40s %3d%% %10s",
                    (file.Path.empty() ? job->Name() : FileNamePart(file.Path)).c_str(), percent,
                    TConsoleUnits::Size(file.Bytes).c_str());
      out += "\x1b[2K" + std::string(text) + "\n";
      ++lines;
    }
  }
  drawnLines_ = lines;
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

void TOnceRunner::Tick() {
  for (const std::string& id : order_) {
    // A download no longer found keeps the state it last had.
    if (TSDownload* d = sucker_.FindDownload(id)) Track(*d);
  }
  Draw();
  EndWhenFinished();
}

void TOnceRunner::EndWhenFinished() {
  // Once the last download has ended the run stops at once, after the current event.
  if (stopping_ || !Finished()) return;
  // stopping_ lets Stop be posted only once, however many events arrive after the end.
  stopping_ = true;
  // Posted rather than called, so the current hook or tick finishes before the controller shuts
  // down.
  sucker_.Loop().post([this] { Stop(); });
}

void TOnceRunner::Interrupt() {
  // Calls Stop directly; interrupted_ makes Run name the resume command if anything is left.
  interrupted_ = true;
  Stop();
}

bool TOnceRunner::Unfinished() const {
  for (const auto& [id, t] : tracked_) {
    // Paused or blocked downloads count as unfinished here, unlike in Open.
    if (!Ended(t.status)) return true;
  }
  for (const std::unique_ptr<TNzbJob>& job : nzbJobs_) {
    for (const TNzbJob::TFileState& file : job->Files()) {
      if (file.Missing > 0) return true;
    }
  }
  return false;
}

void TOnceRunner::Stop() {
  // Each NZB job is asked to abort before the loop quits, and Run then joins the worker.
  for (const std::unique_ptr<TNzbJob>& job : nzbJobs_) job->Abort();
  // --dir applies to this run only.
  sucker_.SetDownloadDir(savedDir_);
  sucker_.Shutdown();
  sucker_.Loop().quit();
}

void TOnceRunner::Report() const {
  for (const Decoded& d : decoded_) {
    if (d.incomplete.empty()) {
      std::printf("decoded %s (%s)\n", d.path.c_str(), TConsoleUnits::Size(d.size).c_str());
    } else {
      std::printf("decoded %s incomplete: %s\n", d.path.c_str(), d.incomplete.c_str());
    }
  }
  std::fflush(stdout);
  for (const std::string& url : refused_) {
    std::fprintf(stderr,
                 "morvex: %s: unsupported URL (http://, https://, ftp:// and news:// only)\n",
                 MaskUrlPasswords(url).c_str());
  }
  for (const std::string& id : order_) {
    const Tracked& t = tracked_.at(id);
    if (t.status == dsFailed) {
      std::fprintf(stderr, "morvex: %s: %s\n", t.url.c_str(),
                   t.error.empty() ? "failed" : t.error.c_str());
    } else if (t.status == dsCancelled) {
      std::fprintf(stderr, "morvex: %s: cancelled\n", t.url.c_str());
    } else if (!t.blockedBy.empty()) {
      std::fprintf(stderr, "morvex: %s: not started: %s is 0, so no such download may run\n",
                   t.url.c_str(), t.blockedBy.c_str());
    }
  }
}

int TOnceRunner::Run() {
  // Saved before Queue, since Queue may change the download directory.
  savedDir_ = sucker_.Options.DownloadDir;
  Queue();
  platform::MainLoop& loop = sucker_.Loop();
  loop.addTimer(
      std::chrono::milliseconds(250), [this] { Tick(); }, true);
  loop.run();
  if (nzbThread_.joinable()) nzbThread_.join();
  // A last draw shows the state at the end.
  Draw();
  Report();
  ReportNzbs();
  if (tracked_.empty() && nzbJobs_.empty() && refused_.empty() && nzbErrors_.empty()) {
    std::printf("nothing to download\n");
    std::fflush(stdout);
  }
  if (interrupted_ && Unfinished()) {
    std::fprintf(stderr, "morvex: interrupted; '%s' finishes what is left\n", resume_.c_str());
  }
  // The exit status is 0 only if no URL was refused and no NZB failed to load. Every NZB file and
  // every decoded file must also be complete, and every tracked download done. One paused or
  // blocked download gives 1.
  bool allDone = refused_.empty() && nzbErrors_.empty();
  for (const std::unique_ptr<TNzbJob>& job : nzbJobs_) {
    for (const TNzbJob::TFileState& file : job->Files()) allDone &= file.Missing == 0;
  }
  for (const auto& [id, t] : tracked_) allDone &= t.status == dsDone;
  for (const Decoded& d : decoded_) allDone &= d.incomplete.empty();
  return allDone ? 0 : 1;
}
