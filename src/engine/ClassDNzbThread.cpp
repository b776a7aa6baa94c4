/*
 * Downloads one file listed in an NZB on a second thread, while the calling thread reports its
 * progress. TakeSettings copies the record's NZB path, file index, folder and still-missing byte
 * ranges on the main thread. Attempt loads the NZB, resumes a TNzbFetch for that one file and runs
 * it on the runner thread, publishing every kPublishEvery until it ends. The fetch's callback
 * hands its kept state to Apply through kept_ under keptLock_, and fetch_ is read under
 * connectionMutex_, which Abort also takes. Apply turns the kept ranges back into record parts and
 * the bytes into progress deltas.
 */
#include "engine/ClassDNzbThread.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/ClassSucker.h"
#include "engine/ClassDNntp.h"
#include "engine/NzbImport.h"

namespace {

// How often the record hears how far the file is.
constexpr auto kPublishEvery = std::chrono::milliseconds(250);

}  // namespace

TSDNzbThread::TSDNzbThread(int id, TSDNntp* record) : TDownThread(id, record, nullptr) {}

TSDNzbThread::~TSDNzbThread() = default;

void TSDNzbThread::CutConnection() {
  if (fetch_) fetch_->Abort();
}

bool TSDNzbThread::TakeSettings() {
  bool taken = false;
  OnMain([&] {
    TSDNntp* record = RecordAs<TSDNntp>();
    TSucker* sucker = Sucker();
    if (!record || !sucker || Aborted) return;
    nzbPath_ = record->Nzb;
    index_ = static_cast<size_t>(std::max(record->NzbIndex, 0));
    folder_ = record->NzbFolder.empty() ? sucker->DownloadDir() : record->NzbFolder;
    resumed_.Missing.clear();
    for (const TSPart& part : record->Parts) {
      // A part with Start 100 and Length 50 becomes the inclusive range 100..149; parts of length
      // 0 or less are skipped.
      if (part.Length > 0)
        resumed_.Missing.push_back(
            {static_cast<int>(part.Start), static_cast<int>(part.Start + part.Length - 1)});
    }
    resumed_.Path = record->Filename;
    resumed_.Intended = record->NzbTarget.empty() ? record->Filename : record->NzbTarget;
    settings_ = TNzbImport::Settings(*sucker);
    // The fetch keeps its own attempts per segment and server.
    retriesLeft_ = 0;
    taken = true;
  });
  return taken;
}

void TSDNzbThread::Execute() {
  if (!TakeSettings()) return;
  RunAttempts(nzbPath_);
}

TDownThread::TAttemptEnd TSDNzbThread::Attempt() {
  TNzbFile nzb = TNzbFile::Load(nzbPath_);
  // The index counts from zero; the message counts from one.
  if (index_ >= nzb.Files.size())
    throw ENzbError(nzbPath_ + " lists no file " + std::to_string(index_ + 1));
  std::vector<TNzbEntry> entries{std::move(nzb.Files[index_])};
  auto fetch = std::make_unique<TNzbFetch>(
      std::move(entries), folder_,
      [this](const std::vector<TNzbFetch::TKept>& files, bool) { Keep(files.front()); });
  // The fetch starts from the ranges the record still lacked, so bytes already on disk are not
  // fetched again.
  fetch->Resume(0, resumed_);
  fetch->OnReceived = [this](size_t bytes) { Throttle(static_cast<int64_t>(bytes)); };
  {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    fetch_ = std::move(fetch);
    // An Abort that ran before fetch_ was set found nothing to cut, so it is applied here.
    if (Aborted) fetch_->Abort();
  }
  bool done = false;
  std::string failure;
  std::thread runner([&] {
    try {
      fetch_->Run(settings_);
    } catch (const std::exception& e) {
      // A folder that cannot be read or made: the download fails with the reason.
      failure = e.what();
    }
    std::lock_guard<std::mutex> lock(doneLock_);
    done = true;
    doneWake_.notify_all();
  });
  // Wakes at each kPublishEvery or as soon as the runner ends; the Publish after the end carries
  // the final state.
  for (bool ended = false; !ended;) {
    {
      std::unique_lock<std::mutex> lock(doneLock_);
      ended = doneWake_.wait_for(lock, kPublishEvery, [&] { return done; });
    }
    Publish();
  }
  runner.join();
  // Thrown again on this thread so RunAttempts logs it and keeps it as LastError; with
  // retriesLeft_ at 0 no second attempt follows.
  if (!failure.empty()) throw std::runtime_error(failure);
  // Kept for Incompleteness once the thread has ended.
  ended_ = fetch_->Files();
  return TAttemptEnd::Complete;
}

// Called from the fetch, off the main thread; only the latest state waits until Apply takes it.
void TSDNzbThread::Keep(const TNzbFetch::TKept& kept) {
  std::lock_guard<std::mutex> lock(keptLock_);
  kept_ = kept;
  keptNew_ = true;
}

void TSDNzbThread::Publish() {
  try {
    OnMain([this] {
      if (TSDNntp* record = RecordAs<TSDNntp>()) Apply(*record);
    });
  } catch (const std::exception&) {
    // The main loop is gone: the program ends and the record was saved as it stood.
  }
}

void TSDNzbThread::Apply(TSDNntp& record) {
  {
    std::lock_guard<std::mutex> lock(keptLock_);
    if (keptNew_) {
      keptNew_ = false;
      record.Parts.clear();
      // The inverse of TakeSettings: the range 100..149 gives Start 100 and Length 50.
      for (const TNzbRange& range : kept_.Missing)
        record.Parts.push_back({range.First, range.Last - range.First + 1, false});
      record.Filename = kept_.Path;
      record.NzbTarget = kept_.Path == kept_.Intended ? "" : kept_.Intended;
      // A subject without a quoted name leaves the name to the first segment's =ybegin.
      if (!kept_.Intended.empty()) record.SetName(FileNamePart(kept_.Intended));
    }
  }
  TNzbFetch* fetch;
  {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    fetch = fetch_.get();
  }
  if (!fetch) return;
  const TNzbFetch::TFileState state = fetch->Files().front();
  if (state.DeclaredSize >= 0) record.SetSize(state.DeclaredSize);
  // Adds only the growth since the last call: 6500 bytes now after 4000 applied adds 2500.
  record.AddProgress(state.Bytes - applied_);
  applied_ = state.Bytes;
}

std::string TSDNzbThread::Incompleteness() const {
  // Before an attempt has finished, or when the NZB failed to load, there is no file state to
  // report.
  if (ended_.empty()) return "incomplete";
  const TNzbFetch::TFileState& state = ended_.front();
  return "incomplete: " + std::to_string(state.Missing) + " of " + std::to_string(state.Segments) +
         " segments missing" + (state.Error.empty() ? "" : ", last: " + state.Error);
}
