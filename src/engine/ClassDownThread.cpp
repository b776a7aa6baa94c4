#include "engine/ClassDownThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "engine/ClassCatSucker.h"
#include "engine/ClassDownload.h"
#include "engine/OutputFile.h"
#include "engine/WorkerPool.h"
#include "platform/DemangledName.h"
#include "platform/MainLoop.h"

namespace {

std::atomic<int> gLive{0};

// Thread priorities 0..5 as nice values of this thread alone; raising needs rights, so it is
// best effort.
int NiceOf(int priority) {
  static const int kNice[] = {19, 10, 5, 0, -5, -10};
  return priority >= 0 && priority <= 5 ? kNice[priority] : 0;
}

void ApplyPriority(int priority) {
  const int nice = NiceOf(priority);
  if (nice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

}  // namespace

TDownThread::TDownThread(int id, TSDownload* record, TSPart* part)
    : Id(id),
      record_(record),
      part_(part),
      scheduler_(record ? &record->Scheduler() : nullptr),
      output_(record && part ? record->Output.get() : nullptr),
      detailLog_(Sucker() && Sucker()->Logs(true)),
      lastReport_(Clock::now()) {}

TDownThread::~TDownThread() = default;

int TDownThread::LiveCount() {
  return gLive.load();
}

void TDownThread::Launch(int priority) {
  // A failure is the thread's own, as if it had happened on the thread.
  try {
    Prepare();
  } catch (...) {
    prepareError_ = std::current_exception();
  }
  ++gLive;
  // A thread whose priority was changed cannot always change it back: only the usual one is
  // pooled.
  if (NiceOf(priority) == 0) {
    TWorkerPool::Shared().Run([this, priority] { Run(priority); });
  } else {
    std::thread([this, priority] { Run(priority); }).detach();
  }
}

void TDownThread::Run(int priority) {
  ApplyPriority(priority);
  try {
    if (prepareError_) std::rethrow_exception(prepareError_);
    Execute();
  } catch (const std::exception& e) {
    try {
      LogError(ClassName() + " " + ErrorText(e));
    } catch (...) {
    }
  }
  // The end notice is queued, not waited for: the worker is free for the next transfer at
  // once. The notice owns the thread; the thread counts as live until the notice has run or
  // was dropped unrun, so shutdown still waits for every end to be taken.
  struct TEnded {
    TDownThread* thread;
    ~TEnded() {
      delete thread;
      --gLive;
    }
  };
  const std::shared_ptr<TEnded> ended(new TEnded{this});
  try {
    Tell([ended] {
      TDownThread& thread = *ended->thread;
      thread.TakeProgress();
      if (thread.OnDone) thread.OnDone(thread);
    });
  } catch (...) {
  }
}

void TDownThread::Abort() {
  Aborted = true;
  retriesLeft_ = -1;
  sleepWake_.notify_all();
  std::lock_guard<std::mutex> lock(connectionMutex_);
  CutConnection();
}

TCatSucker* TDownThread::Scheduler() const {
  return Sucker() ? scheduler_ : nullptr;
}

void TDownThread::Detach() {
  TakeProgress();
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    writable_ = false;
  }
  OnDone = nullptr;
  record_ = nullptr;
  part_ = nullptr;
}

std::string TDownThread::ErrorText(const std::exception& e) {
  return platform::DemangledName(typeid(e)) + ": " + e.what();
}

void TDownThread::RunAttempts(const std::string& shownName) {
  bool complete = false;
  bool decided = false;
  const int limit = std::max(retriesLeft_.load(), 0);
  int silentTries = 0;
  try {
    for (int attempts = 0; !Aborted;) {
      ShowStatus(attempts == 0 ? ReplaceVar(Msg().HintDownloading, "%url%", shownName)
                               : ReplaceVar(ReplaceVar(Msg().HintRestart, "%count%",
                                                       std::to_string(attempts)),
                                            "%url%", shownName));
      if (attempts > 0) TellRetry(0, limit, 0);
      ++attempts;
      verdict_ = {};
      const TAttemptEnd end = Attempt();
      complete = end == TAttemptEnd::Complete;
      decided = end == TAttemptEnd::RecordDecides;
      if (complete || decided || Aborted || verdict_.Permanent) break;
      if (verdict_.ResolverSilent && ++silentTries >= TFailureVerdict::kResolverTries) break;
      if (--retriesLeft_ < 0 || Aborted) break;
      const int wait = WaitAfterFailure();
      ShowStatus(
          ReplaceVar(ReplaceVar(ReplaceVar(Msg().HintWaiting, "%count%", std::to_string(wait)),
                                "%url%", shownName),
                     "%retry%", std::to_string(attempts)));
      TellRetry(attempts, limit, wait);
      Pause(static_cast<int64_t>(wait) * 1000);
    }
  } catch (const std::exception& e) {
    LogDetail(ClassName() + " " + ErrorText(e));
    LastError = e.what();
  }
  Failed = !complete && !decided && !Aborted;
  ShowStatus("");
}

void TDownThread::NoteFailure(const std::exception& failure) {
  LastError = failure.what();
  verdict_ = TFailureVerdict::Judge(failure, std::time(nullptr));
}

int TDownThread::WaitAfterFailure() const {
  if (verdict_.ResolverSilent) return std::min(errorWait_, TFailureVerdict::kResolverWait);
  return verdict_.WaitSeconds >= 0 ? verdict_.WaitSeconds : errorWait_;
}

void TDownThread::TellRetry(int retry, int limit, int waitSeconds) {
  // The end notice comes after it on the same queue: the thread is still there when it runs.
  Tell([this, retry, limit, waitSeconds, reason = LastError] {
    if (record_) record_->NoteRetry(retry, limit, waitSeconds, reason);
  });
}

void TDownThread::OnMain(const std::function<void()>& fn) {
  platform::MainLoop* loop = platform::MainLoop::current();
  if (!loop) throw std::runtime_error("no main loop");
  loop->invoke(fn);
}

void TDownThread::Tell(std::function<void()> fn) {
  platform::MainLoop* loop = platform::MainLoop::current();
  if (!loop) throw std::runtime_error("no main loop");
  loop->post(std::move(fn));
}

bool TDownThread::Pause(int64_t milliseconds) {
  std::unique_lock<std::mutex> lock(sleepMutex_);
  return !sleepWake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return Aborted.load(); });
}

bool TDownThread::WriteData(const char* data, size_t count) {
  if (Aborted) return false;
  // The bytes after the part's end are the next part's: another thread writes them.
  const int64_t at = position_ + static_cast<int64_t>(buffer_.size());
  const size_t room = end_ > 0 ? static_cast<size_t>(std::max<int64_t>(end_ - at, 0)) : count;
  const bool whole = count <= room;
  count = std::min(count, room);
  if (count == 0) return whole;
  if (buffer_.empty() && count >= CommitThreshold()) {
    // Straight from the connection's buffer: no copy on the way.
    Throttle(static_cast<int64_t>(count));
    return Store(std::string_view(data, count)) && whole;
  }
  buffer_.append(data, count);
  if (buffer_.size() < CommitThreshold()) return whole;
  Throttle(static_cast<int64_t>(buffer_.size()));
  const bool stored = Store(buffer_);
  buffer_.clear();
  return stored && whole;
}

void TDownThread::Flush() {
  if (!buffer_.empty() && !Aborted) Store(buffer_);
  buffer_.clear();
  ReportProgress();
}

bool TDownThread::Store(std::string_view data) {
  if (Aborted) return false;
  if (!output_) {
    OnMain([&] { CommitChunk(data); });
    position_ += static_cast<int64_t>(data.size());
    return true;
  }
  try {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (!writable_) return false;
    if (!output_->WriteAt(position_, data)) {
      // The record has closed its file (it ended while this part still ran): this thread has
      // nothing left to do, as if it had been let go.
      Aborted = true;
      retriesLeft_ = -1;
      return false;
    }
    unreported_ += static_cast<int64_t>(data.size());
  } catch (const std::system_error& e) {
    // Retrying cannot help until the user frees space or fixes the disk: the download fails
    // at once, and lets this thread go.
    OnMain([&] {
      TakeProgress();
      if (record_) record_->FailOnFile(e);
    });
    return false;
  }
  position_ += static_cast<int64_t>(data.size());
  if (Clock::now() - lastReport_ >= kReportEvery) ReportProgress();
  return true;
}

void TDownThread::ReportProgress() {
  if (!output_) return;
  // The end notice comes after it on the same queue: the thread is still there when it runs.
  Tell([this] { TakeProgress(); });
  lastReport_ = Clock::now();
}

void TDownThread::TakeProgress() {
  int64_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    bytes = unreported_;
    unreported_ = 0;
  }
  if (bytes > 0 && record_ && part_) record_->Advance(*part_, bytes);
}

void TDownThread::StartOver(int64_t position) {
  OnMain([&] {
    TakeProgress();
    if (record_ && part_) record_->Rewind(*part_, position_ - position);
  });
  position_ = position;
}

void TDownThread::Throttle(int64_t bytes) {
  // Without a cap there is nothing to ask the main thread: one crossing per chunk fewer.
  const TCatSucker* capped = Scheduler();
  if (!capped || !capped->CapApplies()) return;
  try {
    for (;;) {
      TCatSucker::TDelay delay;
      OnMain([&] {
        if (Aborted || !Sucker()) return;
        if (TCatSucker* scheduler = Scheduler()) delay = scheduler->ComputeDelay(bytes);
      });
      if (delay.milliseconds > 0 && !Pause(delay.milliseconds)) return;
      if (!delay.again) return;
    }
  } catch (...) {
  }
}

void TDownThread::ShowStatus(const std::string& text) {
  Tell([text] {
    if (TSucker* sucker = Sucker()) sucker->Hint(text);
  });
}

void TDownThread::LogError(const std::string& text) {
  Tell([text] {
    if (TSucker* sucker = Sucker()) sucker->Log(text);
  });
}

void TDownThread::LogDetail(const std::string& text) {
  if (!detailLog_) return;
  Tell([text] {
    if (TSucker* sucker = Sucker()) sucker->Log(text, true);
  });
}
