#include "engine/ClassDHttp.h"

#include <unistd.h>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "core/XuXml.h"
#include "engine/ClassDHttpThread.h"
#include "engine/ClassUtils.h"
#include "engine/FileChecks.h"
#include "net/HttpUrl.h"
#include "net/Md5.h"
#include "project/ClassProject.h"

TSDHttp::~TSDHttp() {
  Stop();
}

TCatSucker& TSDHttp::Scheduler() const {
  return Sucker()->WebScheduler;
}

// ---------------------------------------------------------------- starting and stopping

void TSDHttp::SetProject(TSProject* project) {
  TSDownload::SetProject(project);
  if (project && project->HasProxy()) Proxy = project->ProxyName();
}

void TSDHttp::Start() {
  Sucker()->Log("HTTP Execute: " + Url, true);
  TSDownload::Start();
  if (PublishedBeforeTheStop()) {
    SetStatus(dsDone);
    return;
  }
  if (MayTouchFile()) OpenOutput();
  const auto emptyFile = [this] { return !Output || !Output->IsOpen() || Output->Length() == 0; };
  if ((!Parts.empty() && emptyFile()) || !Resumable) {
    Parts.clear();
    SetProgress(0);
  }
  SetStatus(dsActive);
  if (Status != dsActive) return;
  // From the first byte again: nothing of what the file held may outlast a shorter body.
  if (Parts.empty() && !SizeOutput(0)) return;
  redirects_ = 0;
  if (!Parts.empty()) {
    for (TSPart& part : Parts) part.InUse = false;
    LaunchThreads();
    return;
  }
  StartProbe();
}

void TSDHttp::StartProbe() {
  TSucker& sucker = *Sucker();
  // One part of unknown length until the first reply's head has been judged.
  Parts.assign(1, TSPart{0, 0, true});
  LaunchThread(new TSDHttpThread(sucker.NextId(), this, &Parts.front(), false, true),
               static_cast<int>(sucker.Options.ThreadPriority),
               [this](TDownThread& done) { ThreadDone(static_cast<TSDHttpThread&>(done)); });
}

bool TSDHttp::RestartFromZero() {
  StopThreads();
  Parts.clear();
  SetProgress(0);
  return SizeOutput(0);
}

void TSDHttp::FollowRedirect(const std::string& location) {
  TSucker& sucker = *Sucker();
  sucker.Log("HTTP Redirect : " + location, true);
  if (!THttpUrl::IsWeb(location)) {
    HandOver(location);
    return;
  }
  if (++redirects_ > kMaxRedirects) {
    ErrorText = "too many redirects (" + location + ")";
    SetStatus(dsFailed);
    return;
  }
  // Bytes of the old URL must not mix with those of the new one: start over, probe included.
  if (!RestartFromZero()) return;
  SetUrl(location);
  StartProbe();
}

bool TSDHttp::RedirectedInProject(const std::string& location) {
  if (!Project) return false;
  RedirectTarget = location;
  if (!Project->TakeRedirect(*this, location)) {
    RedirectTarget.clear();
    return false;
  }
  // The project writes its own page for the redirect under the final name.
  DeletePartFile();
  SetStatus(dsDone);
  return true;
}

void TSDHttp::HandOver(const std::string& location) {
  TSucker& sucker = *Sucker();
  if (!sucker.AddDownload(location, Referer)) {
    ErrorText = "redirected to " + location;
    SetStatus(dsFailed);
    return;
  }
  // Another record fetches it: this one wrote nothing.
  DeletePartFile();
  Terminate(dsDone);
  sucker.KickSchedulers();
}

bool TSDHttp::TakeReply(TSPart& part, const THttpProbed& probed) {
  TSucker& sucker = *Sucker();
  sucker.Log("HTTP Size Found : " + Url, true);
  if (Status != dsActive) return false;
  SetSize(probed.Size);
  if (Status != dsActive) return false;
  SetRemoteDate(probed.Date);
  if (Status != dsActive) return false;
  if (!Output->IsOpen()) OpenOutput();
  SetResumable(probed.Resumable);
  if (!probed.SuggestedName.empty()) ApplySuggestedName(probed.SuggestedName);
  const int64_t split = std::max<int64_t>(1, sucker.Options.HttpSplit);
  part.Length = Size;
  if (Size > 0 && Size >= sucker.Options.HttpMinSplit * 1024 && Resumable) {
    // The last part ends with the file, a few bytes shorter than the others.
    const int64_t length = (Size + split - 1) / split;
    part.Length = length;
    for (int64_t start = length; start < Size; start += length) {
      Parts.push_back({start, std::min(length, Size - start), false});
    }
  }
  LaunchThreads();
  return Status == dsActive;
}

void TSDHttp::LaunchThreads() {
  TSucker* sucker = Sucker();
  if (!sucker) return;
  sucker->Log("HTTP Start Downloading : " + Url, true);
  if (Status != dsActive) return;
  if (!Resumable && Threads.Count() == 0 && Parts.size() == 1) {
    // Starting over: the old bytes must not survive past a shorter reply.
    TSPart& part = Parts.front();
    part.Length += part.Start;
    part.Start = 0;
    Progress = 0;
    Speed = 0;
    if (!SizeOutput(0)) return;
  }
  int toLaunch = 1;
  if (Size > 0) {
    // Reserved up front where it pays: parts written at once, or a file large enough to fill
    // the disk on the way. The file system lays a small file out in one piece anyway.
    if (Output && Output->IsOpen() && (Parts.size() > 1 || Size >= kPreallocateFrom)) {
      try {
        Output->Preallocate(Size);
      } catch (const std::system_error& e) {
        FailOnFile(e);
        return;
      }
    }
    toLaunch = static_cast<int>(std::max<int64_t>(1, sucker->Options.HttpSplit));
  }
  for (int i = 0; i < toLaunch; ++i) {
    auto it = std::find_if(Parts.begin(), Parts.end(), [](const TSPart& p) { return !p.InUse; });
    if (it == Parts.end()) break;
    it->InUse = true;
    LaunchThread(new TSDHttpThread(sucker->NextId(), this, &*it, Resumable),
                 static_cast<int>(sucker->Options.ThreadPriority),
                 [this](TDownThread& done) { ThreadDone(static_cast<TSDHttpThread&>(done)); });
  }
}

void TSDHttp::ThreadDone(TSDHttpThread& thread) {
  if (Project) Project->AddCookies(thread.NewCookies);
  FoundLinks = std::move(thread.FoundLinks);
  if (thread.RangesIgnored) {
    // A server that sends the whole file for a range gets one connection from byte 0, as a
    // server without ranges does from the start.
    Sucker()->Log("HTTP Ranges ignored, one connection from the start: " + Url, true);
    if (!RestartFromZero()) return;
    SetResumable(false);
    Parts.push_back({0, Size, false});
    LaunchThreads();
    return;
  }
  if (thread.NotFound) {
    ErrorText = thread.LastError.empty() ? "404 Not Found" : thread.LastError;
    SetStatus(dsFailed);
    return;
  }
  if (!thread.RedirectTarget.empty()) {
    const std::string target = thread.RedirectTarget;
    if (RedirectedInProject(target)) return;
    // Redirected before any reply was judged: the user's file takes the name of where it
    // leads; the user's copy keeps its name while its update is checked.
    if (thread.Probing() && MayTouchFile() && THttpUrl::IsWeb(target)) RedirectLocal(target);
    FollowRedirect(target);
    return;
  }
  if (!thread.SuggestedName.empty()) ApplySuggestedName(thread.SuggestedName);
  const TPartsState state = SettlePart(thread);
  if (state == TPartsState::AllIn) {
    // No size was told: the download is what arrived, not what the file held before.
    if (Size == 0) {
      SetSize(Progress);
      // A project may refuse the size it has only now learnt.
      if (Status == dsCancelled) return;
    }
    Terminate(dsDone);
  } else if (state == TPartsState::MoreToFetch) {
    LaunchThreads();
  }
}

void TSDHttp::Terminate(uint8_t status) {
  Sucker()->Log("HTTP Terminate : " + Url, true);
  if (status == dsDone && !CutOutputToDownload()) return;
  Output->Close();
  if (status == dsDone && !PublishFile()) return;
  // Every write moved the file's date: give it the server's date once the bytes are all in.
  if (status == dsDone && Sucker()->Options.RetrieveDate) SetFileTime(Filename, RemoteDate);
  SetStatus(status);
}

// ---------------------------------------------------------------- writing

void TSDHttp::RedirectLocal(const std::string& location) {
  Sucker()->Log("HTTP Redirect : " + location, true);
  // A project's file keeps the name of the URL it was queued as, under the project's folder.
  if (Project) return;
  DeletePartFile();
  Filename.clear();
  Filename = UrlToFile(location);
  Name = FileNamePart(Filename);
  FileClaimed = false;
  OpenOutput();
}

void TSDHttp::ApplySuggestedName(const std::string& name) {
  // A project's file keeps the name of its URL: the saved pages link to that name, in this run
  // and in every update.
  if (Project) return;
  // Also when a copy name of the suggestion was chosen for this record in an earlier run.
  if (name.empty() || nameSuggested_ || IsNameOrCopyOf(FileNamePart(Filename), name)) return;
  const std::string dir = DirectoryPart(Filename);
  std::string target = dir + name;
  for (int n = 1; NameTaken(target) && n < 10000; ++n) target = CopyName(dir, n, name);
  if (NameTaken(target)) return;
  // link() fails rather than replace an existing name, where rename() would not.
  const std::string oldPart = PartPath();
  if (::link(oldPart.c_str(), (target + kPartSuffix).c_str()) != 0) return;
  Filename = target;
  // The list names the new file before the old name goes: a kill between the two leaves the
  // list pointing at the bytes.
  Sucker()->SaveNow();
  ::unlink(oldPart.c_str());
  nameSuggested_ = true;
  SetName(FileNamePart(target));
}

// ---------------------------------------------------------------- local name and storage

std::string TSDHttp::WithQueryDigest(const std::string& name, const std::string& query) {
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  return (stem.empty() ? "" : stem + "-") + TMd5::HexDigest(query) + ext;
}

std::string TSDHttp::UrlToFile(const std::string& url) {
  Sucker()->Log("HTTP UrlToFile: " + url, true);
  if (url.empty()) return {};
  if (url == Url && !Filename.empty()) return Filename;
  if (Project) {
    // Under the project's save path, whatever the download directory.
    std::string path = Project->LocalNameFor(url);
    if (url == Url) Filename = path;
    return path;
  }
  const std::string spaced = ReplaceVar(url, "%20", " ");
  const std::string base = TSUtils::UrlWithoutQuery(spaced);
  const std::string rest = spaced.substr(base.size());
  const auto slash = base.rfind('/');
  std::string name = slash == std::string::npos || slash + 1 < 10 || slash + 1 == base.size()
                         ? "index.htm"
                         : base.substr(slash + 1);
  if (!rest.empty()) name = WithQueryDigest(name, rest);
  return LocalPath("HTTP UrlToFile: ", url, name, UpdateReference == 0);
}

bool TSDHttp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSDownload::LoadFromXml(elem)) return false;
  try {
    LevelIn = static_cast<int32_t>(elem.Props().ReadInt64("LevelIn", 0));
    LevelOut = static_cast<int32_t>(elem.Props().ReadInt64("LevelOut", 0));
    Proxy = elem.Props().ReadString("Proxy", "");
    Referer = elem.Elems().ReadString("Referer", "");
    Parts.clear();
    if (Resumable) LoadParts(elem.Elems(), Parts);
    return true;
  } catch (...) {
    return false;
  }
}

TXuXmlElem& TSDHttp::SaveToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSDownload::SaveToXml(parent);
  if (LevelIn != 0) elem.Props().AddInt64("LevelIn", LevelIn);
  if (LevelOut != 0) elem.Props().AddInt64("LevelOut", LevelOut);
  if (!Proxy.empty()) elem.Props().Add("Proxy", Proxy);
  if (!Referer.empty()) elem.Elems().AddValue("Referer", Referer);
  SaveParts(PartsToSave(), elem.Elems());
  return elem;
}
