#include "engine/ClassDFtp.h"

#include <algorithm>
#include <unordered_set>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "core/XuXml.h"
#include "engine/ClassDFtpThread.h"
#include "net/FtpListEntry.h"
#include "net/UrlControls.h"
#include "platform/QuitSignals.h"
#include "project/ClassPFtp.h"

TSDFtp::~TSDFtp() {
  StopThreads();
}

TCatSucker& TSDFtp::Scheduler() const {
  return Sucker()->FtpScheduler;
}

bool TSDFtp::IsDirectoryUrl(const std::string& url) {
  const auto slash = url.rfind('/');
  // "ftp://host" has its last "/" within the scheme: no path at all.
  return url.empty() || url.back() == '/' || slash == std::string::npos || slash + 1 <= 8;
}

std::string TSDFtp::SplitCredentials(const std::string& url, std::string& user,
                                     std::string& password) {
  user.clear();
  password.clear();
  const auto at = url.find('@');
  const auto lastSlash = url.rfind('/');
  const auto scheme = url.find("//");
  if (at == std::string::npos || lastSlash == std::string::npos || at > lastSlash ||
      scheme == std::string::npos || scheme > at)
    return url;
  const std::string credentials = url.substr(scheme + 2, at - scheme - 2);
  const auto colon = credentials.find(':');
  user = credentials.substr(0, colon);
  password = colon == std::string::npos ? "" : credentials.substr(colon + 1);
  return "ftp://" + url.substr(at + 1);
}

void TSDFtp::SetUrl(const std::string& url) {
  std::string user, password;
  const std::string clean = SplitCredentials(url, user, password);
  if (clean != url) {
    UrlUser = user;
    UrlPassword = password;
  }
  TSDownload::SetUrl(clean);
}

void TSDFtp::SetSize(int64_t bytes) {
  TSDownload::SetSize(bytes);
  if (Size <= 0 || !Output || !Output->IsOpen()) return;
  try {
    Output->Resize(Size);
  } catch (const std::exception& e) {
    Sucker()->Log("FTP Size: " + Filename + ": " + e.what(), true);
  }
}

// ---------------------------------------------------------------- starting and stopping

void TSDFtp::Start() {
  Sucker()->Log("FTP Execute : " + Url, true);
  TSDownload::Start();
  if (PublishedBeforeTheStop()) {
    SetStatus(dsDone);
    return;
  }
  if (!IsDirectory() && MayTouchFile()) {
    OpenOutput();
    if (!Parts.empty() && (!Output || !Output->IsOpen() || Output->Length() == 0)) {
      Parts.clear();
      SetProgress(0);
    }
  }
  SetStatus(dsActive);
  if (Status != dsActive) return;
  if (Parts.empty()) {
    // From the first byte again: nothing of what the file held may outlast a shorter file.
    if (!SizeOutput(0)) return;
    Parts.push_back({0, -1, false});
  } else {
    for (TSPart& part : Parts) part.InUse = false;
  }
  Launch();
}

void TSDFtp::Launch() {
  TSucker* sucker = Sucker();
  if (!sucker) return;
  sucker->Log("FTP Start Download : " + Url, true);
  // One connection per download: FTP servers limit the logins of a client more than HTTP servers
  // limit requests, and a single stream is rarely slower.
  if (Status != dsActive || Threads.Count() > 0) return;
  auto it = std::find_if(Parts.begin(), Parts.end(), [](const TSPart& p) { return !p.InUse; });
  if (it == Parts.end()) return;
  it->InUse = true;
  LaunchThread(new TSDFtpThread(sucker->NextId(), this, &*it, AsciiTransfer()),
               3,  // the default priority
               [this](TDownThread& done) { ThreadDone(done); });
}

void TSDFtp::Stop() {
  TSucker& sucker = *Sucker();
  sucker.Log("FTP Stop (" + std::to_string(Threads.Count()) + " threads)");
  TSDownload::Stop();
  sucker.Log("FTP Stopped (" + std::to_string(Threads.Count()) + " threads)");
}

bool TSDFtp::AsciiTransfer() const {
  const std::string name = FileNamePart(Filename);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot);
  const std::string& list = Sucker()->Options.FtpAscii;
  for (size_t begin = 0; begin <= list.size();) {
    const auto comma = std::min(list.find(',', begin), list.size());
    if (EqualsNoCase(Trim(std::string_view(list).substr(begin, comma - begin)), extension))
      return true;
    begin = comma + 1;
  }
  return false;
}

void TSDFtp::ThreadDone(TDownThread& thread) {
  const TPartsState state = SettlePart(thread);
  if (state == TPartsState::AllIn) {
    if (!CutOutputToDownload()) return;
    Output->Close();
    if (!PublishFile()) return;
    // Every write moved the file's date: give it the server's once the bytes are all in.
    if (!IsDirectory() && Sucker()->Options.RetrieveDate) SetFileTime(Filename, RemoteDate);
    SetStatus(dsDone);
  } else if (state == TPartsState::MoreToFetch) {
    Launch();
  }
}

// ---------------------------------------------------------------- writing

namespace {

// Directories deeper than this many path segments are not expanded: links can make a tree
// endless in ways no name comparison catches.
constexpr int kMaxDirectoryDepth = 32;

// "a/./b/../c/" as "a/c/"; a ".." never climbs above the start.
std::string NormalizedPath(const std::string& path) {
  std::vector<std::string> kept;
  for (size_t begin = 0; begin < path.size();) {
    const size_t slash = std::min(path.find('/', begin), path.size());
    const std::string segment = path.substr(begin, slash - begin);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    begin = slash + 1;
  }
  std::string result;
  for (const std::string& segment : kept) result += segment + "/";
  return result;
}

}  // namespace

bool TSDFtp::LinkLoopsBack(const std::string& base, const TFtpListEntry& entry) const {
  if (entry.ItemType != TFtpItemType::SymbolicLink || entry.LinkTarget.empty()) return false;
  const std::string server = GetServerUrl();
  if (base.rfind(server, 0) != 0) return false;
  const std::string here = base.substr(server.size());
  const std::string target =
      NormalizedPath(entry.LinkTarget.front() == '/' ? entry.LinkTarget : here + entry.LinkTarget);
  // The directory being listed or one of its parents: expanding it again never ends.
  return NormalizedPath(here).rfind(target, 0) == 0;
}

bool TSDFtp::AddEntries(const std::vector<TFtpListEntry>& entries) {
  TSucker& sucker = *Sucker();
  const std::string base = Url.empty() || Url.back() == '/' ? Url : Url + "/";
  const std::string server = GetServerUrl();
  const auto depth =
      std::count(base.begin() + static_cast<std::ptrdiff_t>(std::min(server.size(), base.size())),
                 base.end(), '/');
  std::vector<TListedEntry> listed;
  for (const TFtpListEntry& entry : entries) {
    if (entry.FileName.empty() || entry.FileName == "." || entry.FileName == "..") continue;
    // A listed name's line break would end the command that asks for it: the name goes on
    // escaped, and the server is asked for the escaped name.
    std::string url = base + EncodeControlChars(entry.FileName);
    // A link may lead to a directory; only its name can tell, and a name without a dot is taken
    // for one.
    const bool directory = entry.ItemType == TFtpItemType::Directory ||
                           (entry.ItemType == TFtpItemType::SymbolicLink &&
                            entry.FileName.find('.') == std::string::npos);
    if (directory) url += "/";
    const bool loops = directory && (depth >= kMaxDirectoryDepth || LinkLoopsBack(base, entry));
    listed.push_back({url, entry.Size, entry.ModifiedDate, loops});
  }
  if (auto* project = dynamic_cast<TPFtp*>(Project)) {
    project->AddListing(*this, listed);
    return true;
  }
  // The entries are on the same server: they log in as this download does.
  const bool ownLogin = !Login.empty();
  const std::string& user = ownLogin ? Login : UrlUser;
  const std::string& password = ownLogin ? Password : UrlPassword;
  // One pass over the lists, not one per entry: a listing may hold a hundred thousand.
  std::unordered_set<std::string> known;
  sucker.ForEachDownload([&](TSDownload& d) { known.insert(d.Url); });
  for (size_t i = 0; i < listed.size(); ++i) {
    const TListedEntry& entry = listed[i];
    if (platform::QuitSignals::Requested()) {
      sucker.Log("FTP listing of " + Url + ": " + std::to_string(listed.size() - i) +
                 " entries not added, the program is ending");
      return false;
    }
    if (entry.LoopsBack) {
      sucker.Log("FTP Not expanded (loop or depth): " + entry.Url, true);
      continue;
    }
    if (!known.insert(entry.Url).second) continue;
    TSDownload* added = sucker.AddDownload(entry.Url);
    if (added && !user.empty()) {
      added->Login = user;
      added->Password = password;
    }
  }
  return true;
}

// ---------------------------------------------------------------- local name and storage

std::string TSDFtp::UrlToFile(const std::string& url) {
  Sucker()->Log("FTP UrlToFile: " + url, true);
  if (url.empty()) return {};
  if (url == Url && !Filename.empty()) return Filename;
  const std::string spaced = ReplaceVar(url, "%20", " ");
  const bool directory = IsDirectoryUrl(spaced);
  const auto slash = spaced.rfind('/');
  const std::string name = directory || slash == std::string::npos ? "" : spaced.substr(slash + 1);
  // A directory is never renamed: its entries arrive as downloads of their own.
  return LocalPath("FTP UrlToFile: ", url, name, !directory);
}

bool TSDFtp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSDownload::LoadFromXml(elem)) return false;
  try {
    Level = static_cast<int32_t>(elem.Props().ReadInt64("Level", 0));
    Proxy = elem.Props().ReadString("Proxy", "");
    LoadParts(elem.Elems(), Parts);
    return true;
  } catch (...) {
    return false;
  }
}

TXuXmlElem& TSDFtp::SaveToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSDownload::SaveToXml(parent);
  // The URL is stored without its credentials: kept as the login, they still log in after a
  // restart.
  if (Login.empty() && !UrlUser.empty()) {
    elem.Elems().AddValue("Login", UrlUser);
    if (!UrlPassword.empty()) elem.Elems().AddValue("Password", UrlPassword);
  }
  if (Level != 0) elem.Props().AddInt64("Level", Level);
  if (!Proxy.empty()) elem.Props().Add("Proxy", Proxy);
  SaveParts(PartsToSave(), elem.Elems());
  return elem;
}
