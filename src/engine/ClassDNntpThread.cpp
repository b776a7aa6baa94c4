#include "engine/ClassDNntpThread.h"

#include <algorithm>

#include "core/ClassSucker.h"
#include "engine/ClassDNntp.h"
#include "net/NntpClient.h"
#include "net/NntpError.h"
#include "net/SocketSpool.h"

namespace {

// At most this many overview lines wait for one hand-over.
constexpr int64_t kMaxBatch = 250;

// An error of one attempt whose attempt fails.
class EAttemptFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

std::mutex& NewsNotifyLock() {
  static std::mutex lock;
  return lock;
}

TSDNntpThread::TSDNntpThread(int id, TSDNntp* record) : TDownThread(id, record, nullptr) {}

TSDNntpThread::~TSDNntpThread() = default;

void TSDNntpThread::CutConnection() {
  if (client_) client_->Abort();
}

bool TSDNntpThread::TakeSettings() {
  bool taken = false;
  OnMain([&] {
    TSDNntp* record = RecordAs<TSDNntp>();
    TSucker* sucker = Sucker();
    if (!record || !sucker || Aborted) return;
    const std::optional<TNewsServer> server = record->ChooseServer();
    if (!server) {
      // The entry went since the job started.
      Failed = true;
      LastError = TSDNntp::kNoServer;
      return;
    }
    server_ = *server;
    const TSOptions& options = sucker->Options;
    url_ = record->Url;
    tag_ = record->ProjectId;
    const TSDNntp::TTarget target = record->TargetOf(url_);
    group_ = target.Group;
    article_ = target.Article;
    timeout_ = static_cast<int>(std::max<int64_t>(options.NntpTimeOut, 0));
    cycleWait_ = static_cast<int>(std::max<int64_t>(options.NntpCycling, 0));
    // NntpRetry is the number of attempts; 0 still makes one.
    retriesLeft_ = static_cast<int>(std::max<int64_t>(options.NntpRetry, 1) - 1);
    errorWait_ = static_cast<int>(options.ErrorWait);
    firstWanted_ = record->FirstArticle();
    if (article_.empty()) record->SetName(group_);
    taken = true;
  });
  return taken;
}

void TSDNntpThread::Execute() {
  if (!TakeSettings()) return;
  RunAttempts(url_);
  GiveBack();
}

bool TSDNntpThread::Open() {
  if (!client_) {
    std::unique_ptr<TNntpClient> taken = SocketSpool().TakeNews<TNntpClient>(
        tag_, TNntpClient::PoolKey(server_.Address, server_.Port, server_.Tls, server_.User,
                                   server_.Pass));
    taken->Host = server_.Address;
    taken->Port = server_.Port;
    taken->Tls = server_.Tls;
    taken->User = server_.User;
    taken->Password = server_.Pass;
    taken->ReadTimeout = timeout_;
    std::lock_guard<std::mutex> lock(connectionMutex_);
    client_ = std::move(taken);
    if (Aborted) client_->Abort();
  }
  if (client_->IsOpen()) return true;
  LogDetail("NNTP Connecting to " + client_->Address());
  client_->Connect();
  return false;
}

void TSDNntpThread::Drop() {
  if (client_) client_->Abort();
  GiveBack();
}

void TSDNntpThread::GiveBack() {
  std::unique_ptr<TNntpClient> client;
  {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    client = std::move(client_);
  }
  SocketSpool().GiveBackNews(std::move(client));
}

void TSDNntpThread::Failure(const char* tag, const std::exception& e) {
  LogDetail(tag + ErrorText(e));
  NoteFailure(e);
  // The connection's state is unknown after an error: it is closed at once and never used again.
  Drop();
}

TDownThread::TAttemptEnd TSDNntpThread::Attempt() {
  try {
    if (group_.empty()) {
      retriesLeft_ = 0;
      throw EAttemptFailed("bad URL, no group: " + url_);
    }
    // Each stale pooled connection is freed as it is found: the pool runs out of them.
    while (!SelectGroup(Open())) Drop();
    const TFound found = client_->Group.Count < 1 ? TFound::Nothing
                         : article_.empty()       ? ScanGroup()
                                                  : FetchArticle();
    if (Aborted) return TAttemptEnd::Retry;
    GiveBack();
    // Nothing new in the group: the next scan comes after the cycle's wait.
    if (found == TFound::NothingNew) Pause(static_cast<int64_t>(cycleWait_) * 1000);
    return TAttemptEnd::Complete;
  } catch (const EAttemptFailed& e) {
    LastError = e.what();
  } catch (const std::exception& e) {
    Failure("TNNTP (4) ", e);
  }
  return TAttemptEnd::Retry;
}

bool TSDNntpThread::SelectGroup(bool reused) {
  if (!reused) {
    client_->SelectGroup(group_);
    return true;
  }
  try {
    client_->SelectGroup(group_);
  } catch (const std::exception& e) {
    if (Aborted) throw;
    LogDetail("NNTP Pooled connection failed, taking another: " + ErrorText(e));
    return false;
  }
  const TNntpGroupState& now = client_->Group;
  const std::optional<TNntpGroupState>& before = client_->GroupBefore;
  // Its numbers went backwards, or it shows empty a group it never showed: the session may
  // still hold the view it began with.
  const bool behind = now.High < KnownArticle() || (before && now.High < before->High) ||
                      (!before && now.Count < 1);
  if (!behind) return true;
  LogDetail("NNTP Pooled connection behind the group, taking another");
  return false;
}

int64_t TSDNntpThread::KnownArticle() const {
  return article_.empty() ? firstWanted_ - 1 : NntpNumber(article_);
}

TSDNntpThread::TFound TSDNntpThread::FetchArticle() {
  const int64_t number = NntpNumber(article_);
  // Gone from the server, or never there (numbers begin at 1): done, and nothing left behind.
  if (number < 1 || number < client_->Group.Low || !client_->CheckArticle(number))
    return TFound::Nothing;
  try {
    std::string line;
    client_->ListOverview(number, number, [&](std::string_view text) {
      if (line.empty()) line = text;
    });
    if (!line.empty()) {
      const TNntpOverview record = TNntpOverview::Parse(line);
      try {
        OnMain([&] {
          TSDNntp* job = RecordAs<TSDNntp>();
          if (!job || Aborted) return;
          // A standalone article named beforehand (the group browser's part numbering) keeps
          // its name: binary assembly reads its part from it. Otherwise the name is still the
          // one its file gave it.
          if (job->Project || job->Name.empty() || job->Name == FileNamePart(job->Filename))
            job->SetName(record.Subject);
          job->SetSize(record.Bytes);
        });
      } catch (const std::exception& e) {
        LogDetail("TNNTP (6) " + ErrorText(e));
      }
    }
  } catch (const ENntpError& e) {
    // Only the name and size are missing: the body may still come.
    LogDetail("TNNTP (2) " + ErrorText(e));
  }
  if (Aborted) return TFound::Data;
  try {
    OnMain([&] {
      if (TSDNntp* job = RecordAs<TSDNntp>()) job->RestartArticle();
    });
    client_->FetchBody([this](std::string_view data) { WriteData(data.data(), data.size()); });
    Flush();
  } catch (const std::exception& e) {
    // Nothing of this attempt may stay buffered: the next one starts the file again.
    Flush();
    Failure("TNNTP (3) ", e);
    throw EAttemptFailed(e.what());
  }
  return TFound::Data;
}

TSDNntpThread::TFound TSDNntpThread::ScanGroup() {
  const TNntpGroupState group = client_->Group;
  const int64_t first = std::max(firstWanted_, group.Low);
  OnMain([&] {
    if (TSDNntp* job = RecordAs<TSDNntp>())
      job->SetSize(std::max<int64_t>(group.High - first + 1, 0));
  });
  batchSize_ = static_cast<size_t>(std::min(group.Count / 10, kMaxBatch));
  if (group.High < first) return TFound::NothingNew;
  overview_.clear();
  int64_t lines = 0;
  try {
    client_->ListOverview(first, group.High, [&](std::string_view line) {
      ++lines;
      overview_.emplace_back(line);
      if (overview_.size() > batchSize_) HandOverBatch();
    });
    if (!Aborted) HandOverBatch();
  } catch (const std::exception& e) {
    Failure("TNNTP (1) ", e);
    throw EAttemptFailed(e.what());
  }
  return lines > 0 ? TFound::Data : TFound::Nothing;
}

void TSDNntpThread::HandOverBatch() {
  if (overview_.empty()) return;
  std::lock_guard<std::mutex> lock(NewsNotifyLock());
  OnMain([this] {
    TSDNntp* job = RecordAs<TSDNntp>();
    std::vector<TNntpOverview> records;
    for (const std::string& line : overview_) {
      if (Aborted || !job || !Sucker()) break;
      try {
        records.push_back(TNntpOverview::Parse(line));
        job->HandleOverview(records.back());
        job->HandleSender(TNntpOverview::SenderAddress(records.back().From));
      } catch (const std::exception& e) {
        Sucker()->Log("TNNTP (5) " + ErrorText(e), true);
      }
    }
    if (job && !records.empty() && job->OnHeaders) job->OnHeaders(records);
  });
  overview_.clear();
}

void TSDNntpThread::CommitChunk(std::string_view chunk) {
  if (TSDNntp* job = RecordAs<TSDNntp>()) job->ReceiveData(chunk);
}
