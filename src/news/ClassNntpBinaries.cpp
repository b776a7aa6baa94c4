/*
 * Runs one binary's extraction on a detached thread. Start heap-allocates the object, Run feeds
 * its article files through a TBinaryLineMachine, and the thread deletes the object when Run
 * returns. The machine calls back through OpenOutput and Finished, which do their work inside the
 * main loop's invoke, so path choice, history records and hooks run on the main thread. The shared
 * TExtractionTie is what the caller keeps: its Ended flag and OnEnded callback report when the
 * thread no longer reaches the project, and gLive counts the threads still running.
 */
#include "news/ClassNntpBinaries.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <thread>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "engine/FileChecks.h"
#include "news/BinaryLineMachine.h"
#include "news/BinaryOutputPath.h"
#include "news/RecordBytes.h"
#include "platform/DemangledName.h"
#include "platform/MainLoop.h"
#include "project/ClassProject.h"

namespace {

// The count goes up before each thread starts and down as the thread's last step, after the object
// is deleted.
std::atomic<int> gLive{0};

std::string ErrorLine(const std::exception& e) {
  // typeid of a reference to a polymorphic exception gives its dynamic type, so the line names the
  // thrown class.
  return platform::DemangledName(typeid(e)) + ": " + e.what();
}

}  // namespace

TSNntpBinaries::TSNntpBinaries(TSucker& sucker, std::vector<std::string> files,
                               std::string outputDir, std::string sourceUrl, std::string textName,
                               std::shared_ptr<TExtractionTie> tie)
    : sucker_(sucker),
      files_(std::move(files)),
      outputDir_(std::move(outputDir)),
      sourceUrl_(std::move(sourceUrl)),
      textName_(std::move(textName)),
      tie_(std::move(tie)) {}

std::shared_ptr<TExtractionTie> TSNntpBinaries::Start(TSucker& sucker,
                                                      std::vector<std::string> files,
                                                      std::string outputDir, std::string sourceUrl,
                                                      TSProject* project, std::string textName) {
  auto tie = std::make_shared<TExtractionTie>();
  tie->Project = project;
  auto* thread = new TSNntpBinaries(sucker, std::move(files), std::move(outputDir),
                                    std::move(sourceUrl), std::move(textName), tie);
  ++gLive;
  // The lambda owns the object. It copies the tie before the delete so Ended can still be set
  // afterwards, and the count goes down last.
  std::thread([thread] {
    thread->Run();
    const std::shared_ptr<TExtractionTie> ended = thread->tie_;
    delete thread;
    ended->Ended = true;
    --gLive;
  }).detach();
  return tie;
}

int TSNntpBinaries::LiveCount() {
  return gLive.load();
}

void TSNntpBinaries::Run() {
  TBinaryLineMachine machine(*this);
  const int count = static_cast<int>(files_.size());
  try {
    for (int i = 0; i < count; ++i) {
      const std::string& path = files_[i];
      // A missing file is reported with its 1-based part number and the count, for example part 3
      // of 5.
      if (!FileExists(path)) {
        machine.MissingArticle(i + 1, count);
        continue;
      }
      try {
        // The read is bounded by kMaxArticleBytes. The file is unlinked only when Take returns
        // true; otherwise it stays in the spool.
        const std::string body = recordbytes::ReadWhole(path, kMaxArticleBytes);
        if (Take(machine, body, count)) ::unlink(path.c_str());
      } catch (const std::exception& e) {
        machine.DropCurrent("part " + std::to_string(i + 1) + ": " + e.what());
        sucker_.Loop().invoke([&] { sucker_.Log("NNTP Binaries: " + ErrorLine(e)); });
      }
    }
    // End lets the machine finish whatever the last part left open, before the tie is marked ended
    // on the main thread.
    machine.End();
    sucker_.Loop().invoke([this] {
      tie_->Ended = true;
      if (tie_->OnEnded) tie_->OnEnded();
    });
  } catch (const std::exception&) {
    // The loop has stopped (shutdown): nothing is left to report to.
  }
}

// Examples: with textName_ set and count 1, a body with no encoded data is written as a text file
// and may be deleted. With count 3, such a body is not written but may still be deleted. With
// textName_ empty, the result is false and the file stays.
bool TSNntpBinaries::Take(TBinaryLineMachine& machine, const std::string& body, int count) {
  if (machine.Article(body)) return true;
  if (textName_.empty()) return false;
  // A part of a binary that held no data of it is text around the binary: nothing to keep.
  if (count == 1) KeepText(body);
  return true;
}

void TSNntpBinaries::KeepText(const std::string& body) {
  TBinaryResult result;
  result.Name = TBinaryOutputPath::CleanName(textName_);
  // OpenOutput creates the file on the main thread; WriteAt then fills it from offset 0 on this
  // thread.
  result.Path = OpenOutput(result.Name);
  recordbytes::WriteAt(result.Path, 0, body, true);
  result.Size = static_cast<int64_t>(body.size());
  Finished(result);
}

std::string TSNntpBinaries::OpenOutput(const std::string& name) {
  std::string path;
  // Create runs inside invoke, so the AvoidCollisions read and the file claim happen on the main
  // thread. path is set there by reference and returned once invoke returns.
  sucker_.Loop().invoke(
      [&] { path = TBinaryOutputPath::Create(outputDir_, name, sucker_.Options.AvoidCollisions); });
  return path;
}

void TSNntpBinaries::Finished(TBinaryResult& result) {
  sucker_.Loop().invoke([&] {
    // An incomplete result is renamed aside before it is recorded, so the history and the hook see
    // the renamed path.
    if (!result.Incomplete.empty()) {
      result.Path = TBinaryOutputPath::MarkIncomplete(result.Path);
      sucker_.Log("NNTP Binaries: " + result.Name + " incomplete: " + result.Incomplete);
    }
    Record(result);
    if (sucker_.Hooks.OnBinaryDecoded)
      sucker_.Hooks.OnBinaryDecoded(result.Path, result.Size, result.Incomplete);
  });
}

void TSNntpBinaries::Record(const TBinaryResult& result) {
  // A repeat of the last recorded path is skipped, as is a file that no longer exists. The size is
  // read from disk and clamped at 0.
  if (result.Path == lastRecorded_ || !FileExists(result.Path)) return;
  lastRecorded_ = result.Path;
  const int64_t size = std::max<int64_t>(FileLength(result.Path), 0);
  TSProject* project = tie_->Project;
  auto fill = [&](TSHistoryItem& entry) {
    entry.Filename = result.Path;
    entry.Date = Now();
    entry.Project = project ? project->Name : "";
    entry.Size = size;
    entry.Url = sourceUrl_;
    entry.Status = result.Incomplete.empty() ? 4 : 6;  // done, or failed
  };
  // With a project, the entry goes into the project's history. The global history also gets one
  // unless HistoryNoProject is set; an extraction with no project always records there.
  if (project) fill(project->History.Add());
  if (!project || !sucker_.Options.HistoryNoProject) {
    TSHistoryItem& entry = sucker_.History.Add();
    fill(entry);
    sucker_.HistoryAdded(entry);
  }
}
