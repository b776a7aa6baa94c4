#include "engine/ClassDHttpThread.h"

#include "core/ClassSucker.h"
#include "core/DateTime.h"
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
#include "project/ClassHLinks.h"
#include "project/ClassProject.h"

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

// A project keeps cookies as the server sent them: the cookie before the first ";", valid for
// the domain its "domain=" attribute names (none: the cookie is not sent).
void LoadProjectCookie(TCookieStore& store, const std::string& text) {
  const std::string lower = LowerCase(text);
  const auto domain = lower.find("domain=");
  if (domain == std::string::npos) return;
  std::string name = Trim(text.substr(domain + 7));
  name = Trim(name.substr(0, name.find(';')));
  if (name.empty()) return;
  store.AddForDomain(Trim(text.substr(0, text.find(';'))), name);
}

}  // namespace

TSDHttpThread::TSDHttpThread(int id, TSDHttp* record, TSPart* part, bool resumable, bool probing)
    : TDownThread(id, record, part), resumable_(resumable), judged_(!probing) {}

TSDHttpThread::~TSDHttpThread() = default;

void TSDHttpThread::CutConnection() {
  if (client_) client_->Disconnect();
}

void TSDHttpThread::Connect() {
  TSDHttp* record = RecordAs<TSDHttp>();
  // Kept-alive connections stay with their project: another project's downloads or plain ones
  // never take them.
  std::unique_ptr<THttpClient> client = SocketSpool().TakeWeb(record ? record->ProjectId : 0, url_);
  client->RecvBufferSize = bufferSize_;
  TSucker& sucker = *Sucker();
  if (record) {
    try {
      // A web project's downloads use its proxy entry, no proxy when it names none.
      if (!record->Proxy.empty() || (record->Project && record->Project->HasProxy())) {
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
      if (client->Cookies && record->Project) {
        for (const std::string& text : record->Project->CookieTexts()) {
          LoadProjectCookie(*client->Cookies, text);
        }
      }
      if (client->Cookies) {
        const std::string host = THttpUrl::Parse(url_).Host;
        client->OnNewCookie = [this, host](const std::string& text) {
          const bool hasDomain = LowerCase(text).find("domain=") != std::string::npos;
          NewCookies.push_back(hasDomain ? text : text + "; domain=" + host);
        };
      }
      client->FollowRedirects = false;
    } catch (const std::exception& e) {
      sucker.Log("THTTP " + ErrorText(e), true);
    }
  }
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

void TSDHttpThread::Prepare() {
  if (!record_ || !part_) return;
  TSucker& sucker = *Sucker();
  fileName_ = record_->Filename;
  partPath_ = record_->PartPath();
  url_ = UnescapeAmp(record_->Url);
  bufferSize_ = sucker.WebScheduler.ReceiveBufferSize(static_cast<int>(sucker.Options.HttpSplit));
  // The option counts every attempt, the first included.
  retriesLeft_ = static_cast<int>(sucker.Options.RetryDownload) - 1;
  errorWait_ = static_cast<int>(sucker.Options.ErrorWait);
  start_ = part_->Start;
  // Nothing left past the file's start: the part was all in when the run that fetched it
  // ended. Below zero is a stream of unknown size.
  const bool allIn = part_->Length == 0 && part_->Start > 0;
  end_ = part_->Length > 0 || allIn ? part_->Start + part_->Length : 0;
  // Parts saved by earlier versions ran a few bytes past the file's end.
  if (record_->Size > 0 && end_ > record_->Size) end_ = record_->Size;
  findLinks_ = record_->Project && record_->Project->FindHandler<TSHLinks>();
  if (!url_.empty()) Connect();
}

void TSDHttpThread::Execute() {
  position_ = start_;
  if (url_.empty()) return;
  RunAttempts(FileNamePart(fileName_));
  if (SuggestedName.empty()) SuggestedName = DispositionName();
  ReleaseConnection();
  // A crawl's page is parsed here while its file is at hand, not on the main thread.
  if (findLinks_ && wholeFile_ && !Failed && !Aborted && RedirectTarget.empty() && !NotFound &&
      !RangesIgnored) {
    FoundLinks = TSHLinks::Find(partPath_, position_);
  }
}

TSDHttpThread::TJudged TSDHttpThread::Judge() {
  judged_ = true;
  THttpProbed probed;
  const int64_t length = client_->TotalLength();
  // Sizes below 10 bytes are taken for unknown, as some servers report a placeholder.
  probed.Size = length < 10 ? 0 : length;
  probed.Resumable = probed.Size > 0 && client_->ResponseCode() == 206;
  probed.Date = client_->LastModified() != 0 ? client_->LastModified() : Now();
  probed.SuggestedName = DispositionName();
  TJudged judged = TJudged::Stop;
  OnMain([&] {
    TSDHttp* record = RecordAs<TSDHttp>();
    if (!record || !part_) return;
    if (!record->TakeReply(*part_, probed) || !record_ || !part_) return;
    const TSPart& part = *part_;
    end_ = part.Length > 0 ? part.Start + part.Length : 0;
    resumable_ = record->Resumable;
    judged = end_ > 0 && end_ < record->Size ? TJudged::OwnRange : TJudged::Go;
    wholeFile_ = judged == TJudged::Go && part.Start == 0 && partPath_ == record->PartPath();
  });
  return judged;
}

TDownThread::TAttemptEnd TSDHttpThread::Attempt() {
  // A retry goes on from the first byte not yet in the file; without ranges the server sends
  // from the start again.
  if (!resumable_ && position_ > start_) StartOver(start_);
  if (end_ > 0 && position_ >= end_) return TAttemptEnd::Complete;
  const int64_t attemptStart = position_;
  if (resumable_) {
    // The last byte asked for is the part's own last one: the next part's first is not.
    client_->RangeStart = position_;
    client_->RangeEnd = end_ > 0 ? end_ - 1 : 0;
  } else {
    client_->RangeStart = client_->RangeEnd = 0;
  }
  client_->AskRanges = !judged_ && !rangeRefused_;
  // The server sent past the part's end: its bytes are in, the rest is another part's.
  struct TPartFilled {};
  // The first reply's head was judged: the transfer ends, or asks again for its own part only
  // (the rest of the file is the other parts').
  struct TJudgedAway {
    TJudged judged;
  };
  int code = -1;
  try {
    bool checked = false;
    client_->Get(url_, [&](const char* data, size_t n) {
      if (!judged_) {
        const TJudged judged = Judge();
        if (judged != TJudged::Go) throw TJudgedAway{judged};
      }
      // A whole file sent back to a request for its middle would land at the wrong offset.
      if (!checked && client_->RangeStart > 0 && client_->ResponseCode() != 206) {
        RangesIgnored = true;
        throw ENetError("the server ignored the byte range");
      }
      checked = true;
      if (!WriteData(data, n) && !Aborted) throw TPartFilled{};
    });
    // An empty body: the head is judged all the same.
    if (!judged_) {
      const TJudged judged = Judge();
      if (judged != TJudged::Go) throw TJudgedAway{judged};
    }
    Flush();
    code = client_->ResponseCode();
  } catch (const TJudgedAway& away) {
    if (away.judged == TJudged::Stop) return TAttemptEnd::RecordDecides;
    client_->CloseConnection();
    return Attempt();
  } catch (const TPartFilled&) {
    Flush();
    code = client_->ResponseCode();
    // The rest of the reply is still on the way: the connection cannot serve another request.
    client_->CloseConnection();
  } catch (const std::exception& e) {
    if (!judged_ && !rangeRefused_ && client_->ResponseCode() == 416) {
      rangeRefused_ = true;
      return Attempt();
    }
    // The first reply's refusal (a login, a missing file) goes to the log as the user sees it.
    const auto* refusal = dynamic_cast<const EHttpError*>(&e);
    if (!judged_ && refusal && refusal->Status >= 400) {
      LogError("THTTP " + ErrorText(e));
    } else {
      LogDetail("THTTP (1) " + ErrorText(e));
    }
    NoteFailure(e);
    Flush();
    code = client_->ResponseCode();
    // The record decides what follows: the bytes of this part may no longer fit.
    if (RangesIgnored) return TAttemptEnd::RecordDecides;
    if (!judged_ && code == 404) {
      NotFound = true;
      return TAttemptEnd::RecordDecides;
    }
    if (code >= 300 && code < 400 && !client_->Location().empty() && !Aborted) {
      RedirectTarget = THttpUrl::Resolve(url_, client_->Location());
      return TAttemptEnd::RecordDecides;
    }
  }
  LogDetail("THTTP Retry=" + std::to_string(retriesLeft_) + " Code=" + std::to_string(code));
  const bool statusOk = (code >= 200 && code <= 399) || code == 404;
  const bool allFetched = end_ <= 0 || position_ >= end_;
  const bool gotBytes = position_ > attemptStart;
  if (statusOk && allFetched && (retriesLeft_ <= 0 || gotBytes || code > 300))
    return TAttemptEnd::Complete;
  if (retriesLeft_ > 0 && !Aborted) client_->CloseConnection();
  return TAttemptEnd::Retry;
}
