/*
 * Runs one saved project without a window. Run checks the export file names, reopens the project
 * from its file with the restart mode asked for and wraps its OnFinished, so Finished sees the end
 * first. It then drives the main loop with a 500 ms progress tick. Finished records the outcome,
 * exports when the project is done and posts the shutdown. Failed downloads of this project are
 * gathered as they are removed. After the loop, Run prints what was skipped, failed or not
 * exported, returning 0 only for a done project with none of these.
 */
#include "app/ProjectRunner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/ConsoleUnits.h"
#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "platform/MainLoop.h"
#include "project/ClassHEmail.h"
#include "project/ClassHFiles.h"
#include "project/ClassHLinks.h"
#include "project/ClassPFtp.h"
#include "project/ClassPNntp.h"
#include "project/ClassPWeb.h"
#include "project/ClassProject.h"
#include "project/FtpFileList.h"
#include "project/ProjectReopen.h"

TProjectRunner::TProjectRunner(TSucker& sucker, const TCommandLine& line)
    : sucker_(sucker), line_(line), terminal_(isatty(1) != 0) {}

int TProjectRunner::Run() {
  TReopenChoice choice;
  if (line_.update) choice.Mode = TRestartMode::SearchUpdates;
  // With both flags, retry wins, being set last.
  if (line_.retry) choice.Mode = TRestartMode::RetryBroken;
  sucker_.Hooks.OnDownloadRemoved = [this](TSDownload& download) {
    // Only this project's failed records are gathered; projectId_ is set once the project is
    // reopened.
    if (download.ProjectId == projectId_ && download.Status == dsFailed) {
      failures_.push_back(download.Url + ": " +
                          (download.ErrorText.empty() ? "failed" : download.ErrorText));
    }
  };
  for (const std::string& file : line_.exportFiles) {
    // Checked before the project opens, so a wrong file name fails before anything downloads.
    if (IsFileListFormat(file)) continue;
    std::fprintf(stderr, "morvex: %s: a file list is exported as .csv, .xml, .htm or .html\n",
                 file.c_str());
    sucker_.Shutdown();
    return 1;
  }
  std::string reason;
  const bool opened = ReopenProject(
      line_.project, choice, reason,
      [this](TSProject& project) {
        // Run from its file, not one of the user's open projects.
        project.Listed = false;
        projectId_ = project.Id;
        auto release = project.OnFinished;
        // The previous handler is captured by value and still runs, after Finished.
        project.OnFinished = [this, release](TSProject& ended) {
          Finished(ended);
          release(ended);
        };
      },
      [this](const TSProject& project) { return LimitRefusal(project); });
  if (!opened) {
    std::fprintf(stderr, "morvex: %s\n", reason.c_str());
    sucker_.Shutdown();
    return 1;
  }
  platform::MainLoop& loop = sucker_.Loop();
  loop.addTimer(
      std::chrono::milliseconds(500), [this] { Tick(); }, true);
  loop.run();
  Draw(true);
  for (const std::string& skipped : skipped_) std::printf("morvex: %s\n", skipped.c_str());
  std::fflush(stdout);
  for (const std::string& failure : failures_)
    std::fprintf(stderr, "morvex: %s\n", failure.c_str());
  for (const std::string& error : exportErrors_)
    std::fprintf(stderr, "morvex: %s\n", error.c_str());
  // An early Stop gives 1 whatever was done.
  if (stopped_) return 1;
  return done_ && failures_.empty() && exportErrors_.empty() ? 0 : 1;
}

// Picks the news, ftp or web scheduler by the project's type. It returns an empty string when
// MaxFiles is above 0. For example, an ftp project with MaxFtpFiles 0 gets "MaxFtpFiles is 0 in
// the options, …".
std::string TProjectRunner::LimitRefusal(const TSProject& project) const {
  // Nothing would ever start, and the run would wait for ever.
  const bool news = dynamic_cast<const TPNntp*>(&project) != nullptr;
  const bool ftp = dynamic_cast<const TPFtp*>(&project) != nullptr;
  const TCatSucker& scheduler = news  ? sucker_.NntpScheduler
                                : ftp ? sucker_.FtpScheduler
                                      : sucker_.WebScheduler;
  if (scheduler.MaxFiles > 0) return {};
  const char* option = news ? "MaxNntpFiles" : ftp ? "MaxFtpFiles" : "MaxWebFiles";
  return std::string(option) + " is " + std::to_string(scheduler.MaxFiles) +
         " in the options, so none of the project's downloads may run";
}

void TProjectRunner::Finished(TSProject& project) {
  // Any status other than psDone counts as not done, and exports are then skipped.
  done_ = project.Status == psDone;
  skipped_ = project.Skipped;
  // Refusals count as failures, so they print on standard error and make the exit status 1.
  failures_.insert(failures_.end(), project.Refusals.begin(), project.Refusals.end());
  Draw(false);
  if (done_) Export(project);
  // Posted, so the shutdown runs after the wrapped finish handler has returned.
  sucker_.Loop().post([this] {
    sucker_.Shutdown();
    sucker_.Loop().quit();
  });
}

void TProjectRunner::Export(TSProject& project) {
  // A missing handler or a throwing export is recorded for that file alone, and the other exports
  // still run.
  auto write = [this](const std::string& file, auto* handler, const char* what) {
    if (!handler) {
      exportErrors_.push_back(file + ": the project collects no " + what);
      return;
    }
    try {
      handler->Export(file);
    } catch (const std::exception& e) {
      exportErrors_.push_back(file + ": " + e.what());
    }
  };
  for (const std::string& file : line_.exportLinks) {
    write(file, project.FindHandler<TSHLinks>(), "links");
  }
  for (const std::string& file : line_.exportEmails) {
    write(file, project.FindHandler<TSHEmail>(), "e-mail addresses");
  }
  // A file list comes only from an ftp project; any other project records an error for each such
  // file.
  auto* ftp = dynamic_cast<TPFtp*>(&project);
  for (const std::string& file : line_.exportFiles) {
    write(file, ftp ? ftp->FindHandler<TSHFiles>() : nullptr, "file list");
  }
  auto* web = dynamic_cast<TPWeb*>(&project);
  for (const std::string& file : line_.exportMhtml) {
    // MHTML needs a web project that saves its files.
    if (!web || !web->SaveFiles) {
      exportErrors_.push_back(file + ": the project keeps no copy of a site");
      continue;
    }
    std::printf("%s: %s\n", Msg().ProgressMHTML.c_str(), file.c_str());
    std::fflush(stdout);
    try {
      web->ExportMhtml(file);
    } catch (const std::exception& e) {
      sucker_.Log(e.what());
      exportErrors_.push_back(e.what());
    }
  }
}

void TProjectRunner::Stop() {
  stopped_ = true;
  sucker_.Shutdown();
  sucker_.Loop().quit();
}

void TProjectRunner::Tick() {
  Draw(false);
}

// The last active URL in the live list is shown. A terminal rewrites one line in place, while
// other output prints a line only when the file count changes.
void TProjectRunner::Draw(bool final) {
  TSProject* project = sucker_.Projects.FindById(projectId_);
  if (!project) {
    // Once the project is gone, a final call ends the terminal's line with a newline, if
    // lastDrawnFiles_ is not negative.
    if (final && terminal_ && lastDrawnFiles_ >= 0) std::printf("\n");
    std::fflush(stdout);
    return;
  }
  std::string current;
  for (const TSDownload* record : project->LiveDownloads()) {
    if (record->Status == dsActive) current = record->Url;
  }
  char line[512];
  std::snprintf(line, sizeof line, "%d/%d files, %s, %s%s%s", project->CurrentFiles,
                project->TotalFiles, TConsoleUnits::Size(project->CurrentSize).c_str(),
                TConsoleUnits::Speed(project->CurrentSpeed()).c_str(), current.empty() ? "" : ", ",
                current.c_str());
  if (terminal_) {
    std::printf("\r\033[K%s", line);
  } else if (project->CurrentFiles != lastDrawnFiles_) {
    std::printf("%s\n", line);
  }
  lastDrawnFiles_ = project->CurrentFiles;
  std::fflush(stdout);
}
