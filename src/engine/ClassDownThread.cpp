#include "engine/ClassDownThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/ClassSucker.h"
#include "engine/ClassCatSucker.h"
#include "platform/DemangledName.h"
#include "platform/MainLoop.h"

namespace {

std::atomic<int> gLive{0};

// Thread priorities 0..5 as nice values of this thread alone; raising needs rights, so it is
// best effort.
void ApplyPriority(int priority) {
  static const int kNice[] = {19, 10, 5, 0, -5, -10};
  const int nice = priority >= 0 && priority <= 5 ? kNice[priority] : 0;
  if (nice != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

}  // namespace

std::mutex& NotifyLock() {
  static std::mutex lock;
  return lock;
}

TDownThread::TDownThread(int id) : Id(id) {}

TDownThread::~TDownThread() = default;

int TDownThread::LiveCount() {
  return gLive.load();
}

void TDownThread::Launch(int priority) {
  ++gLive;
  std::thread([this, priority] { Run(priority); }).detach();
}

void TDownThread::Run(int priority) {
  ApplyPriority(priority);
  try {
    Execute();
  } catch (const std::exception& e) {
    try {
      LogError(ClassName() + " " + platform::DemangledName(typeid(e)) + ": " + e.what());
    } catch (...) {
    }
  }
  try {
    std::lock_guard<std::mutex> lock(NotifyLock());
    OnMain([this] {
      if (OnDone) OnDone(*this);
    });
  } catch (...) {
  }
  delete this;
  --gLive;
}

void TDownThread::Abort() {
  Aborted = true;
  sleepWake_.notify_all();
}

void TDownThread::CommitChunk(std::string_view) {}

void TDownThread::OnMain(const std::function<void()>& fn) {
  platform::MainLoop* loop = platform::MainLoop::current();
  if (!loop) throw std::runtime_error("no main loop");
  loop->invoke(fn);
}

bool TDownThread::Pause(int64_t milliseconds) {
  std::unique_lock<std::mutex> lock(sleepMutex_);
  return !sleepWake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return Aborted.load(); });
}

void TDownThread::WriteData(const char* data, size_t count) {
  if (Aborted || count == 0) return;
  if (buffer_.empty() && count >= CommitThreshold()) {
    // A whole chunk straight from the connection's buffer: no copy on the way.
    Throttle(static_cast<int64_t>(count));
    OnMain([&] { CommitChunk(std::string_view(data, count)); });
    return;
  }
  buffer_.append(data, count);
  if (buffer_.size() < CommitThreshold()) return;
  Throttle(static_cast<int64_t>(count));
  Commit();
}

void TDownThread::Flush() {
  if (!buffer_.empty() && !Aborted) Commit();
  buffer_.clear();
}

void TDownThread::Commit() {
  OnMain([this] { CommitChunk(buffer_); });
  buffer_.clear();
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
  OnMain([&] {
    if (TSucker* sucker = Sucker()) sucker->Hint(text);
  });
}

void TDownThread::LogError(const std::string& text) {
  OnMain([&] {
    if (TSucker* sucker = Sucker()) sucker->Log(text);
  });
}

void TDownThread::LogDetail(const std::string& text) {
  OnMain([&] {
    if (TSucker* sucker = Sucker()) sucker->Log(text, true);
  });
}
