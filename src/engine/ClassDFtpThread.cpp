#include "engine/ClassDFtpThread.h"

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "engine/ClassCatSucker.h"
#include "engine/ClassDFtp.h"
#include "engine/ClassUtils.h"
#include "engine/LineEnds.h"
#include "net/FtpClient.h"
#include "net/NetError.h"
#include "net/SocketSpool.h"

namespace {

// The last path segment, a trailing "/" ignored: what the status texts show.
std::string ShownName(const std::string& url) {
  std::string text = url;
  if (!text.empty() && text.back() == '/') text.pop_back();
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The text after "ftp://" (any case).
std::string AfterScheme(const std::string& url) {
  const std::string upper = UpperCase(url);
  const auto scheme = upper.find("FTP://");
  return scheme == std::string::npos ? url : url.substr(scheme + 6);
}

}  // namespace

TSDFtpThread::TSDFtpThread(int id, TSDFtp* record, TSPart* part, bool ascii)
    : TDownThread(id, record, part), ascii_(ascii) {}

TSDFtpThread::~TSDFtpThread() = default;

void TSDFtpThread::CutConnection() {
  if (TSucker* sucker = Sucker()) sucker->Log("FTP Aborting", true);
  if (!client_) return;
  try {
    client_->Abort();
    client_->Disconnect();
  } catch (const std::exception& e) {
    if (TSucker* sucker = Sucker()) sucker->Log("TFTP (0) " + ErrorText(e), true);
  }
}

bool TSDFtpThread::TakeSettings() {
  bool taken = false;
  OnMain([&] {
    TSDFtp* record = RecordAs<TSDFtp>();
    if (!record || !part_) return;
    TSucker& sucker = *Sucker();
    const TSOptions& options = sucker.Options;
    url_ = record->Url;
    const std::string address = AfterScheme(url_);
    const auto slash = address.find('/');
    const THostPort hostPort = TSUtils::SplitHostPort(address.substr(0, slash));
    SplitUrlPath(slash == std::string::npos ? "" : address.substr(slash + 1));
    client_->Host = hostPort.host;
    client_->Port = hostPort.port;
    client_->RecvBufferSize = sucker.FtpScheduler.ReceiveBufferSize(1);
    client_->ReadTimeout = static_cast<int>(options.FtpTimeOut);
    client_->Passive = options.FtpPassive;
    // Binary until the file itself is fetched: servers refuse SIZE in ASCII mode.
    client_->SetTransferType(false);
    if (!record->Login.empty()) {
      client_->User = record->Login;
      client_->Password = record->Password;
    } else if (!record->UrlUser.empty()) {
      client_->User = record->UrlUser;
      client_->Password = record->UrlPassword;
    } else {
      client_->User = "anonymous";
      client_->Password = options.AnonEmail;
    }
    if (!record->Proxy.empty()) {
      TSUtils::ApplyFtpProxy(client_->Proxy, sucker.Proxies, record->Proxy);
    } else {
      TSUtils::ApplyDefaultFtpProxy(client_->Proxy, sucker.Proxies);
    }
    retriesLeft_ = static_cast<int>(options.FtpRetry);
    errorWait_ = static_cast<int>(options.ErrorWait);
    position_ = part_->Start;
    listedSize_ = record->ListedSize;
    listedDate_ = record->ListedDate;
    tag_ = record->Project && client_->Proxy.type < 0 ? record->ProjectId : 0;
    poolKey_ = LowerCase(client_->Host) + ":" + std::to_string(client_->Port) + "\n" +
               client_->User + "\n" + client_->Password;
    taken = true;
  });
  return taken;
}

void TSDFtpThread::SplitUrlPath(const std::string& path) {
  // RFC 1738: the path starts in the login directory, each segment one CWD; an escaped "/" at
  // the start leads to the root.
  directories_.clear();
  std::string rest = path;
  if (StartsWithNoCase(rest, "%2F")) {
    directories_.push_back("/");
    rest.erase(0, 3);
  }
  std::vector<std::string> segments;
  for (size_t begin = 0; begin <= rest.size();) {
    const size_t slash = std::min(rest.find('/', begin), rest.size());
    segments.push_back(ReplaceVar(rest.substr(begin, slash - begin), "%20", " "));
    begin = slash + 1;
  }
  fileName_ = segments.back();
  segments.pop_back();
  for (const std::string& segment : segments) {
    if (!segment.empty()) directories_.push_back(segment);
  }
}

void TSDFtpThread::Open() {
  if (reused_) {
    reused_ = false;
    try {
      client_->SetTransferType(false);
      EnterDirectory();
      return;
    } catch (const std::exception& e) {
      // The server may have closed it while it waited.
      LogDetail("TFTP Pooled : " + ErrorText(e));
      client_->Disconnect();
    }
  }
  client_->Connect(true);
  at_.clear();
  loginDir_.clear();
  if (tag_ != 0) {
    try {
      loginDir_ = client_->CurrentDir();
    } catch (const std::exception& e) {
      LogDetail("TFTP PWD : " + ErrorText(e));
    }
  }
  EnterDirectory();
}

void TSDFtpThread::EnterDirectory() {
  if (at_ == directories_) return;
  if (!at_.empty()) {
    if (loginDir_.empty()) throw ENetError("the login directory is not known");
    at_.clear();
    client_->ChangeDir(loginDir_);
  }
  for (const std::string& directory : directories_) {
    client_->ChangeDir(directory);
    at_.push_back(directory);
  }
}

void TSDFtpThread::ReleaseClient(bool succeeded) {
  std::unique_ptr<TFtpClient> client;
  {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    client = std::move(client_);
  }
  if (succeeded && !Aborted && tag_ != 0 && !loginDir_.empty() && client->IsConnected()) {
    auto pooled = std::make_unique<TPooledFtp>();
    pooled->Tag = tag_;
    pooled->Key = poolKey_;
    pooled->LoginDir = loginDir_;
    pooled->Directories = at_;
    pooled->Client = std::move(client);
    SocketSpool().GiveBackFtp(std::move(pooled));
    return;
  }
  if (client->IsConnected()) client->Disconnect();
}

void TSDFtpThread::Execute() {
  remoteDate_ = Now();
  {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    client_ = std::make_unique<TFtpClient>();
    if (Aborted) client_->Abort();
  }
  if (!TakeSettings()) return;
  if (tag_ != 0) {
    if (std::unique_ptr<TPooledFtp> pooled = SocketSpool().TakeFtp(tag_, poolKey_)) {
      std::lock_guard<std::mutex> lock(connectionMutex_);
      client_ = std::move(pooled->Client);
      if (Aborted) client_->Abort();
      loginDir_ = pooled->LoginDir;
      at_ = pooled->Directories;
      reused_ = true;
    }
  }
  RunAttempts(ShownName(url_));
  ReleaseClient(!Failed);
}

TDownThread::TAttemptEnd TSDFtpThread::Attempt() {
  const bool success = TSDFtp::IsDirectoryUrl(url_) ? ListDirectory() : FetchFile();
  LogDetail("TFTP Last Result: " + std::to_string(client_->LastReplyCode()) + " " +
            client_->LastReplyText());
  return success ? TAttemptEnd::Complete : TAttemptEnd::Retry;
}

bool TSDFtpThread::FetchFile() {
  bool success = false;
  try {
    Open();
    // Line ends change the size of a text: it cannot resume at a byte offset. A server that
    // cannot resume sends the file from its start again.
    if (position_ > 0 && (ascii_ || !client_->CanResume())) StartOver(0);
    int64_t reportedSize = listedSize_;
    // The listing that queued the file gave its size and date already.
    if (listedSize_ >= 0) {
      if (listedDate_ != 0) remoteDate_ = listedDate_;
    } else {
      reportedSize = client_->Size(fileName_);
      try {
        client_->List(fileName_, true);
        if (client_->Entries().size() == 1) {
          const TFtpListEntry& entry = client_->Entries().front();
          remoteDate_ = entry.ModifiedDate;
          if (reportedSize < 0) reportedSize = entry.Size;
        }
      } catch (const std::exception& e) {
        // The date stays the current time.
        LogDetail("TFTP List : " + ErrorText(e));
      }
    }
    const bool resumable = !ascii_ && client_->CanResume();
    OnMain([&] {
      if (!record_ || !part_) return;
      // The date first: a record that checks for an update ends here (and lets this thread go)
      // when the server has nothing newer, its file untouched.
      record_->SetRemoteDate(remoteDate_);
      if (!record_ || record_->Status != dsActive) return;
      if (!record_->Output || !record_->Output->IsOpen()) record_->OpenOutput();
      // The server counts a text with its own line ends: its size is known once it is here.
      record_->SetSize(ascii_ ? 0 : reportedSize);
      // A project may refuse the size: the record is cancelled and this thread let go.
      if (!record_ || record_->Status != dsActive) return;
      record_->SetResumable(resumable);
      if (part_->Length == -1) part_->Length = record_->Size;
    });
    if (Aborted) return false;
    try {
      if (ascii_) client_->SetTransferType(true);
      // RFC 959 sends text with CR LF line ends; the receiver writes its own (LF on Linux).
      TLineEnds lineEnds;
      client_->Get(
          fileName_,
          [&](const char* data, size_t size) {
            if (!ascii_) {
              WriteData(data, size);
              return;
            }
            const std::string text = lineEnds.Convert({data, size});
            WriteData(text.data(), text.size());
          },
          position_);
      const std::string rest = lineEnds.Finish();
      if (!rest.empty()) WriteData(rest.data(), rest.size());
      Flush();
      success = true;
    } catch (const std::exception& e) {
      LogDetail("TFTP (3) " + ErrorText(e));
      NoteFailure(e);
      Flush();
      client_->Disconnect();
    }
  } catch (const std::exception& e) {
    LogDetail("TFTP (4) " + ErrorText(e));
    NoteFailure(e);
  }
  return success;
}

bool TSDFtpThread::ListDirectory() {
  try {
    Open();
    try {
      client_->List("", true);
      bool whole = true;
      OnMain([&] {
        if (TSDFtp* record = RecordAs<TSDFtp>()) whole = record->AddEntries(client_->Entries());
      });
      if (!whole) LastError = "listing not taken whole: the program is ending";
      return whole;
    } catch (const std::exception& e) {
      LogDetail("TFTP (1) " + ErrorText(e));
      NoteFailure(e);
      client_->Disconnect();
    }
  } catch (const std::exception& e) {
    LogDetail("TFTP (2) " + ErrorText(e));
    NoteFailure(e);
  }
  return false;
}
