#include "engine/ClassDHttpThread.h"

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "engine/ClassCatSucker.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassUtils.h"
#include "engine/ContentDisposition.h"
#include "net/HttpClient.h"
#include "net/HttpUrl.h"
#include "net/NetError.h"
#include "net/SocketSpool.h"

namespace {

// Every "&amp;" (any case) as "&": links copied from pages carry it.
std::string UnescapeAmp(const std::string& url) {
  std::string result;
  for (size_t i = 0; i < url.size();) {
    if (url[i] == '&' && EqualsNoCase(std::string_view(url).substr(i, 5), "&amp;")) {
      result += '&';
      i += 5;
    } else {
      result += url[i++];
    }
  }
  return result;
}

}  // namespace

TSDHttpThread::TSDHttpThread(int id, TSDHttp* record, TSPart* part, bool resumable)
    : TDownThread(id, record, part), resumable_(resumable) {}

TSDHttpThread::~TSDHttpThread() = default;

void TSDHttpThread::CutConnection() {
  if (client_) client_->Disconnect();
}

void TSDHttpThread::Connect() {
  std::unique_ptr<THttpClient> client = SocketSpool().TakeWeb(0, url_);
  client->RecvBufferSize = bufferSize_;
  OnMain([&] {
    TSucker& sucker = *Sucker();
    TSDHttp* record = RecordAs<TSDHttp>();
    if (!record) return;
    try {
      if (!record->Proxy.empty()) {
        TSUtils::ApplyHttpProxy(client->Proxy, sucker.Proxies, record->Proxy);
      } else {
        TSUtils::ApplyDefaultHttpProxy(client->Proxy, sucker.Proxies);
      }
      client->ReadTimeout = static_cast<int>(sucker.Options.HttpTimeOut);
      client->Username = record->Login;
      client->Password = record->Password;
      client->Referer = record->Referer;
      client->UserAgent = sucker.Options.UserAgent;
      client->Cookies = sucker.Options.UseCookies ? std::make_shared<TCookieStore>() : nullptr;
      client->FollowRedirects = false;
    } catch (const std::exception& e) {
      sucker.Log("THTTP " + ErrorText(e), true);
    }
  });
  std::lock_guard<std::mutex> lock(connectionMutex_);
  client_ = std::move(client);
  if (Aborted) client_->Disconnect();
}

void TSDHttpThread::ReleaseConnection() {
  std::unique_ptr<THttpClient> client;
  {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    client = std::move(client_);
  }
  if (client) SocketSpool().GiveBackWeb(std::move(client));
}

std::string TSDHttpThread::DispositionName() const {
  if (!client_) return {};
  return ContentDispositionName(client_->Header("Content-Disposition"));
}

void TSDHttpThread::CommitChunk(std::string_view chunk) {
  if (!record_ || !part_) return;
  TDownThread::CommitChunk(chunk);
  const auto size = static_cast<int64_t>(chunk.size());
  remaining_ -= size;
  lastChunk_ = size;
}

void TSDHttpThread::Execute() {
  lastChunk_ = 0;
  OnMain([&] {
    if (!record_ || !part_) return;
    TSucker& sucker = *Sucker();
    fileName_ = record_->Filename;
    url_ = UnescapeAmp(record_->Url);
    bufferSize_ = sucker.WebScheduler.ReceiveBufferSize(static_cast<int>(sucker.Options.HttpSplit));
    // The option counts every attempt, the first included.
    retriesLeft_ = static_cast<int>(sucker.Options.RetryDownload) - 1;
    errorWait_ = static_cast<int>(sucker.Options.ErrorWait);
    start_ = part_->Start;
    remaining_ = part_->Length;
  });
  position_ = start_;
  if (url_.empty()) return;
  Connect();
  RunAttempts(FileNamePart(fileName_));
  if (SuggestedName.empty()) SuggestedName = DispositionName();
  ReleaseConnection();
}

TDownThread::TAttemptEnd TSDHttpThread::Attempt() {
  // The bytes written last may be damaged by the interruption: fetch them again.
  OnMain([&] {
    if (lastChunk_ <= 0 || !record_ || !part_) return;
    if (resumable_) {
      start_ = position_ - lastChunk_;
      remaining_ += lastChunk_;
    } else {
      lastChunk_ = position_ - start_;
      remaining_ += position_;
    }
    position_ = start_;
    record_->Rewind(*part_, lastChunk_);
    lastChunk_ = 0;
  });
  if (resumable_) {
    client_->RangeStart = start_;
    client_->RangeEnd = remaining_ > 0 ? start_ + remaining_ : 0;
  } else {
    client_->RangeStart = client_->RangeEnd = 0;
  }
  int code = -1;
  try {
    bool checked = false;
    client_->Get(url_, [&](const char* data, size_t n) {
      // A whole file sent back to a request for its middle would land at the wrong offset.
      if (!checked && client_->RangeStart > 0 && client_->ResponseCode() != 206) {
        RangesIgnored = true;
        throw ENetError("the server ignored the byte range");
      }
      checked = true;
      WriteData(data, n);
    });
    Flush();
    code = client_->ResponseCode();
  } catch (const std::exception& e) {
    LogDetail("THTTP (1) " + ErrorText(e));
    LastError = e.what();
    Flush();
    code = client_->ResponseCode();
    // The record decides what follows: the bytes of this part may no longer fit.
    if (RangesIgnored) return TAttemptEnd::RecordDecides;
    if (code >= 300 && code < 400 && !client_->Location().empty() && !Aborted) {
      RedirectTarget = THttpUrl::Resolve(url_, client_->Location());
      return TAttemptEnd::RecordDecides;
    }
    if (dynamic_cast<const EHopelessError*>(&e)) retriesLeft_ = 0;
  }
  LogDetail("THTTP Retry=" + std::to_string(retriesLeft_) + " Code=" + std::to_string(code));
  const bool statusOk = (code >= 200 && code <= 399) || code == 404;
  const bool allFetched = remaining_ <= 0 || start_ + remaining_ <= position_;
  if (statusOk && allFetched && (retriesLeft_ <= 0 || lastChunk_ > 0 || code > 300))
    return TAttemptEnd::Complete;
  if (retriesLeft_ > 0 && !Aborted) client_->CloseConnection();
  return TAttemptEnd::Retry;
}
