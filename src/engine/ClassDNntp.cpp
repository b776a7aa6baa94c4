/*
 * Runs a news job: a group scan, one article into the spool, or one file of an NZB. Start picks
 * the path, checks for a server entry, opens the article file and launches one thread. That thread
 * reports back on the main thread through ReceiveData, HandleOverview, HandleSender,
 * RestartArticle and ThreadDone, or NzbDone for NZB files. The stopped_ flag, set by Stop, makes
 * every later report a no-op. The record's XML keeps its name, server, added date and, for NZB
 * files, the segment ranges still missing.
 */
#include "engine/ClassDNntp.h"

#include <unistd.h>

#include <algorithm>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "core/XuXml.h"
#include "engine/ClassDNntpThread.h"
#include "engine/ClassDNzbThread.h"
#include "engine/FileChecks.h"
#include "engine/NzbImport.h"
#include "net/NntpParse.h"
#include "news/BinaryAssembly.h"
#include "news/SpoolFile.h"
#include "news/SpoolLayout.h"
#include "project/ClassHEmail.h"
#include "project/ClassPNntp.h"

TSDNntp::~TSDNntp() {
  StopThreads();
}

TCatSucker& TSDNntp::Scheduler() const {
  return Sucker()->NntpScheduler;
}

TSDNntp::TTarget TSDNntp::Interpret(const std::string& url) {
  std::string rest = url;
  if (StartsWithNoCase(rest, "news://")) rest.erase(0, 7);
  const auto slash = rest.find('/');
  if (slash == std::string::npos) return {rest, ""};
  return {rest.substr(0, slash), rest.substr(slash + 1)};
}

TNStartPoint* TSDNntp::NewsStartPoint() const {
  if (!Project) return nullptr;
  return dynamic_cast<TNStartPoint*>(Project->StartPoints.FindById(StartPoint));
}

TSDNntp::TTarget TSDNntp::TargetOf(const std::string& url) const {
  TTarget target = Interpret(url);
  // No group in the URL: the start point's address supplies it, with its slashes removed.
  if (target.Group.empty() && Project) {
    if (const TStartPoint* point = Project->StartPoints.FindById(StartPoint)) {
      std::string group = Interpret(point->Address).Group;
      std::erase(group, '/');
      target.Group = group;
    }
  }
  return target;
}

std::optional<TNewsServer> TSDNntp::ChooseServer() const {
  const TNStartPoint* point = NewsStartPoint();
  return TNewsServer::Choose(Sucker()->NntpHosts, Server, point ? point->Server : "");
}

int64_t TSDNntp::FirstArticle() const {
  if (const TNStartPoint* point = NewsStartPoint())
    return std::max<int64_t>(static_cast<int64_t>(point->LastHeader) + 1, 0);
  return FirstWanted;
}

// ---------------------------------------------------------------- starting and stopping

void TSDNntp::Start() {
  TSucker& sucker = *Sucker();
  sucker.Log("NNTP Execute: " + Url, true);
  stopped_ = false;
  // NZB files take their own path: they need any server entry rather than a chosen one, and their
  // own completion handler.
  if (IsNzb()) {
    StartNzb();
    return;
  }
  if (IsGroupScan()) {
    // No file: the records go to the project.
    sucker.LogDownload(Msg().LogDownload, *this);
    SetProgress(0);
  } else {
    TSDownload::Start();
  }
  SetStatus(dsActive);
  // SetStatus may leave the record inactive, and then nothing is launched.
  if (Status != dsActive) return;
  if (!ChooseServer()) {
    // Nothing could ever start it: a job left active would wait forever.
    ErrorText = kNoServer;
    sucker.Log("NNTP " + std::string(kNoServer) + ": " + Url);
    SetStatus(dsFailed);
    return;
  }
  if (!IsGroupScan()) {
    try {
      // Opened before the thread runs, so that ReceiveData has a file to append to.
      article_.Open(Filename);
    } catch (const std::system_error& e) {
      FailOnFile(e);
      return;
    }
  }
  LaunchThread(new TSDNntpThread(sucker.NextId(), this), 3,  // the default priority
               [this](TDownThread& done) { ThreadDone(done); });
}

void TSDNntp::StartNzb() {
  TSucker& sucker = *Sucker();
  sucker.LogDownload(Msg().LogDownload, *this);
  ErrorText.clear();
  SetStatus(dsActive);
  if (Status != dsActive) return;
  if (sucker.NntpHosts.Elems().Count() == 0) {
    ErrorText = kNoServer;
    sucker.Log("NNTP " + std::string(kNoServer) + ": " + Url);
    SetStatus(dsFailed);
    return;
  }
  LaunchThread(new TSDNzbThread(sucker.NextId(), this), 3,
               [this](TDownThread& done) { NzbDone(done); });
}

void TSDNntp::NzbDone(TDownThread& thread) {
  TSucker* sucker = Sucker();
  if (!sucker || stopped_) return;
  auto& nzb = static_cast<TSDNzbThread&>(thread);
  // Applied before the failure check, so what the thread fetched is recorded either way.
  nzb.Apply(*this);
  if (thread.Failed) {
    ErrorText = thread.LastError.empty() ? "failed" : thread.LastError;
    SetStatus(dsFailed);
    return;
  }
  // Parts left over are segments that no server supplied.
  if (!Parts.empty()) {
    // What no server had stays missing: the file keeps its gaps under its incomplete name.
    ErrorText = nzb.Incompleteness();
    sucker->Log("NNTP " + Url + ": " + ErrorText);
    SetStatus(dsFailed);
    return;
  }
  SetProgress(Size);
  TNzbImport::Finished(*sucker, *this);
  SetStatus(dsDone);
}

void TSDNntp::Stop() {
  // What the fetch wrote up to now stays counted, so a stopped file resumes under its name.
  for (int i = 0; IsNzb() && i < Threads.Count(); ++i)
    static_cast<TSDNzbThread*>(Threads.Thread(i))->Apply(*this);
  stopped_ = true;
  TSDownload::Stop();
  article_.Close();
}

// ---------------------------------------------------------------- what the thread reports

void TSDNntp::ReceiveData(std::string_view chunk) {
  // Data that comes after a stop, or while no file is open (a group scan), is dropped.
  if (stopped_ || !article_.IsOpen()) return;
  try {
    article_.Append(chunk);
  } catch (const std::system_error& e) {
    FailOnFile(e);
    return;
  }
  AddProgress(static_cast<int64_t>(chunk.size()));
}

void TSDNntp::HandleOverview(const TNntpOverview& record) {
  TSucker* sucker = Sucker();
  if (!sucker || stopped_ || !Project) return;
  sucker->Log("NNTP Handle Header: " + Url + " => " + std::to_string(record.Number), true);
  // A group scan's progress counts overview records, not bytes.
  SetProgress(Progress + 1);
  if (auto* news = dynamic_cast<TPNntp*>(Project))
    news->NewMessage(*this, record.Date, record.Bytes, record.Number, record.Subject);
  // Only numbers that TSpoolFile::Fits accepts are stored, as LastHeader is 32 bits wide.
  if (TNStartPoint* point = NewsStartPoint(); point && TSpoolFile::Fits(record.Number))
    point->LastHeader = static_cast<int32_t>(record.Number);
}

void TSDNntp::HandleSender(const std::string& address) {
  TSucker* sucker = Sucker();
  if (!sucker) return;
  sucker->Log("NNTP Handle Email: " + address, true);
  if (stopped_ || !Project) return;
  if (TSHEmail* emails = Project->FindHandler<TSHEmail>()) emails->AddFound(address, Url);
}

void TSDNntp::RestartArticle() {
  if (stopped_ || !article_.IsOpen()) return;
  try {
    article_.Restart();
  } catch (const std::system_error& e) {
    FailOnFile(e);
    return;
  }
  SetProgress(0);
}

void TSDNntp::ThreadDone(TDownThread& thread) {
  TSucker* sucker = Sucker();
  if (!sucker || stopped_) return;
  sucker->Log("NNTP Thread Terminate: " + Url, true);
  // Measured before the file is closed; an empty article is unlinked below.
  const bool fetched = article_.Length() > 0;
  if (article_.IsOpen()) {
    // A failed close marks the thread as failed only when it had not failed already, so the first
    // error is the one kept.
    if (!article_.Close() && !thread.Failed) {
      thread.Failed = true;
      thread.LastError = "cannot write " + Filename;
    }
    // An article the server no longer has leaves nothing behind.
    if (!fetched) ::unlink(Filename.c_str());
  }
  // The job is done only when SettlePart finds every part in.
  if (SettlePart(thread) != TPartsState::AllIn) return;
  // A standalone article goes to binary assembly; a project's articles are its project's.
  if (fetched && !Project) {
    TBinaryAssembly::HandleBinaries(*sucker, Name.empty() ? Url : Name,
                                    NntpNumber(Interpret(Url).Article), Url, Filename);
  }
  SetStatus(dsDone);
}

// ---------------------------------------------------------------- local name and storage

std::string TSDNntp::UrlToFile(const std::string& url) {
  TSucker& sucker = *Sucker();
  sucker.Log("NNTP UrlToFile: " + url, true);
  // The job's own URL keeps its assigned name; an NZB file's name may stay empty until a segment
  // names it.
  if (url == Url && (!Filename.empty() || IsNzb())) return Filename;
  const TTarget target = TargetOf(ReplaceVar(url, "%20", " "));
  // A group scan writes no file.
  if (target.Article.empty()) return {};
  const std::optional<TNewsServer> server = ChooseServer();
  const std::string spool = sucker.SpoolDir();
  // Numbers count per server and group: they name the file only together, under the news
  // project's own directory ("0" for standalone jobs).
  const auto* news = dynamic_cast<const TPNntp*>(Project);
  std::string path =
      TSpoolLayout::ArticlePath(spool, news ? news->SpoolOwner() : "0", server ? server->Id : "",
                                target.Group, NntpNumber(target.Article));
  // A standalone job whose path is a read-only file tries the names made from CopyOf with n from 1
  // to 9999, keeping the first free one; if none is free, the path is unchanged.
  if (!Project && sucker.Options.AvoidCollisions && FileReadOnly(path)) {
    const std::string dir = DirectoryPart(path);
    const std::string name = FileNamePart(path);
    for (int n = 1; n < 10000; ++n) {
      const std::string copy = dir + FormatD(Msg().CopyOf, n) + name;
      if (!FileExists(copy)) {
        path = copy;
        break;
      }
    }
  }
  // Only the job's own URL fills Filename, and only while it is still empty.
  if (url == Url && Filename.empty()) Filename = path;
  sucker.Log("NNTP UrlToFile: " + url + " => " + path, true);
  return path;
}

void TSDNntp::SetProject(TSProject* project) {
  TSDownload::SetProject(project);
  // Cleared first, since UrlToFile returns a non-empty Filename unchanged for the job's own URL.
  Filename.clear();
  Filename = UrlToFile(Url);
  Changed();
}

bool TSDNntp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSDownload::LoadFromXml(elem)) return false;
  try {
    Name = elem.Props().ReadString("Name", "");
    Server = elem.Props().ReadString("Server", "");
    // Older lists lack it: the record then counts as added when it was read.
    if (const int64_t added = elem.Props().ReadInt64("Added", 0); added > 0)
      RemoteDate = FromTimeT(static_cast<time_t>(added));
    Nzb = elem.Props().ReadString("Nzb", "");
    if (IsNzb()) {
      NzbIndex = static_cast<int>(elem.Props().ReadInt64("NzbFile", 0));
      NzbFolder = elem.Props().ReadString("NzbFolder", "");
      NzbTarget = elem.Props().ReadString("NzbTarget", "");
      // NZB records end here: they carry their missing segments as parts and no article number.
      LoadParts(elem.Elems(), Parts);
      return true;
    }
    ArticleNumber = 0;
    const auto slash = Url.rfind('/');
    // A last slash at index 9 or lower leaves ArticleNumber at 0; a negative parse result is also
    // stored as 0.
    if (slash != std::string::npos && slash + 1 > 10) {
      const int64_t number = NntpNumber(Url.substr(slash + 1));
      ArticleNumber = number < 0 ? 0 : number;
    }
    return true;
  } catch (...) {
    return false;
  }
}

TXuXmlElem& TSDNntp::SaveToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSDownload::SaveToXml(parent);
  elem.Props().Add("Name", Name);
  if (!Server.empty()) elem.Props().Add("Server", Server);
  // A news record's date is when it was added, shown by its properties.
  elem.Props().Add("Added", std::to_string(static_cast<int64_t>(ToTimeT(RemoteDate))));
  if (IsNzb()) {
    elem.Props().Add("Nzb", Nzb);
    elem.Props().AddInt64("NzbFile", NzbIndex);
    elem.Props().Add("NzbFolder", NzbFolder);
    if (!NzbTarget.empty()) elem.Props().Add("NzbTarget", NzbTarget);
    SaveParts(PartsToSave(), elem.Elems());
  }
  return elem;
}
