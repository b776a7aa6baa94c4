#include "project/ClassPNntp.h"

#include <charconv>
#include <chrono>
#include <filesystem>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/XuXml.h"
#include "engine/ClassDNntp.h"
#include "engine/NewsServer.h"
#include "net/Md5.h"
#include "net/NntpParse.h"
#include "news/BinaryAssembly.h"
#include "news/ClassNntpBinaries.h"
#include "news/PartMarker.h"
#include "news/SpoolLayout.h"
#include "platform/DemangledName.h"
#include "platform/MainLoop.h"
#include "project/ClassHEmail.h"
#include "project/ClassHNewsLinks.h"
#include "project/ProjectEndBoxes.h"

namespace {

std::string ErrorLine(const std::exception& e) {
  return platform::DemangledName(typeid(e)) + ": " + e.what();
}

// A start point's Id as the spool stores it: -1 when it is no 32-bit number.
int32_t StoredStartPoint(const std::string& id) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  return error == std::errc() && end == id.data() + id.size() && !id.empty() ? value : -1;
}

// The record state that follows a download's status; the old one for any other value.
uint8_t StateFor(uint8_t status, uint8_t old) {
  switch (status) {
    case dsWaiting:
    case dsActive:
    case dsPaused:
      return ssInDownload;
    case dsDone:
      return ssFetched;
    case dsCancelled:
    case dsFailed:
      return ssUsed;
    default:
      return old;
  }
}

}  // namespace

TPNntp::~TPNntp() {
  // Running extractions record their files in this project: they get a while to end, the loop
  // turning so that they can reach it; those still running then go on without it.
  TSucker* sucker = Sucker();
  try {
    if (sucker && RunningExtractions() > 0 && sucker->Loop().isMainThread()) {
      sucker->Loop().pumpUntil([this] { return RunningExtractions() == 0; },
                               std::chrono::seconds(20));
    }
  } catch (...) {
  }
  for (const auto& tie : extractions_) {
    tie->Project = nullptr;
    tie->OnEnded = nullptr;
  }
}

bool TPNntp::IsScan(const TSDownload& download) {
  return !download.Url.empty() && download.Url.back() == '/';
}

int TPNntp::RunningExtractions() const {
  int running = 0;
  for (const auto& tie : extractions_) running += tie->Ended ? 0 : 1;
  return running;
}

// ---------------------------------------------------------------- spool and names

std::string TPNntp::SpoolPath() const {
  std::string name = LocalSpool;
  if (name.empty()) {
    name = FileNamePart(FileName);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    name += ".spl";
  }
  // The stored path wins when its file is there (a relative one from where the program runs);
  // otherwise the spool lies beside the project file.
  std::error_code error;
  if (std::filesystem::is_regular_file(name, error))
    return std::filesystem::absolute(name, error).lexically_normal().string();
  return DirectoryPart(FileName) + FileNamePart(name);
}

std::string TPNntp::SpoolOwner() const {
  // Stable from run to run, and apart for two projects of one name in different places.
  const std::string path = SpoolPath();
  return FileNamePart(path) + "-" + TMd5::HexDigest(path).substr(0, 12);
}

TStartPoint* TPNntp::StartPointOf(const TSpoolRecord& record) const {
  if (TStartPoint* point = StartPoints.FindById(std::to_string(record.StartPoint))) return point;
  return StartPoints.Count() > 0 ? &StartPoints.Items(0) : nullptr;
}

std::string TPNntp::ArticleFile(const TSpoolRecord& record) const {
  TSucker& sucker = *Sucker();
  const TStartPoint* point = StartPointOf(record);
  const auto* news = dynamic_cast<const TNStartPoint*>(point);
  const std::optional<TNewsServer> server =
      TNewsServer::Choose(sucker.NntpHosts, "", news ? news->Server : "");
  const std::string group = point ? TSDNntp::Interpret(point->Address).Group : "";
  return TSpoolLayout::ArticlePath(sucker.SpoolDir(), SpoolOwner(), server ? server->Id : "", group,
                                   record.Article);
}

void TPNntp::OpenSpool() {
  if (LocalSpool.empty()) LocalSpool = FileNamePart(SpoolPath());
  spool_.Open(SpoolPath());
  // A run killed between claiming an article and saving the project file left its record
  // claimed with no download: it waits again.
  std::vector<TSpoolRecord> records = spool_.Records();
  for (TSpoolRecord& record : records) {
    if (record.State != ssInDownload) continue;
    const TStartPoint* point = StartPointOf(record);
    if (point && !HasDownload(ArticleUrl(*point, record.Article))) spool_.SetState(record, ssSeen);
  }
}

std::string TPNntp::ArticleUrl(const TStartPoint& point, int32_t article) {
  std::string url = point.Address;
  if (!url.ends_with('/')) url += '/';
  return url + std::to_string(article);
}

// ---------------------------------------------------------------- what the scans report

void TPNntp::NewMessage(const TSDNntp& scan, double date, int64_t bytes, int64_t article,
                        const std::string& subject) {
  if (!TSProject::SizeAccepted(bytes) || !DateAccepted(date)) return;
  Sucker()->Log("PNNTP New Message: " + subject, true);
  if (!spool_.IsOpen() || !TSpoolFile::Fits(article)) return;
  const TPartMarker marker = TPartMarker::Parse(subject);
  TSpoolRecord record;
  record.State = ssSeen;
  record.Article = static_cast<int32_t>(article);
  record.StartPoint = StoredStartPoint(scan.StartPoint);
  record.PartCount = marker.Count;
  record.PartNumber = marker.Part;
  record.Name = marker.Name;
  try {
    spool_.Append(record);
    ++TotalFiles;
  } catch (const std::exception&) {
    // The article is then never fetched; the scan goes on.
  }
}

// ---------------------------------------------------------------- a pass

void TPNntp::Execute() {
  TSucker& sucker = *Sucker();
  sucker.Log("PNNTP Execute: " + Name, true);
  if (Status != psAvailable && Status != psActive) return;
  try {
    if (!spool_.IsOpen()) {
      try {
        OpenSpool();
      } catch (const std::exception& e) {
        sucker.Log("PNNTP Execute: " + ErrorLine(e));
      }
    }
    int slots = sucker.NntpScheduler.FreeSlots(Id);
    int created = 0;
    try {
      for (int i = 0; i < StartPoints.Count() && slots > 0; ++i) {
        TStartPoint& point = StartPoints.Items(i);
        if (point.Status != kStartPointNew || HasDownload(point.Address)) continue;
        CreateScan(point);
        ++TotalFiles;
        point.Status = kStartPointProcessed;
        ++created;
        --slots;
      }
    } catch (const std::exception& e) {
      sucker.Log("PNNTP Execute: " + ErrorLine(e), true);
      slots = 0;
    }
    // The downloads that wait or run count against MaxFiles too, not only the ended ones.
    int pending = 0;
    for (const TSDownload* record : LiveDownloads()) {
      pending += record->Status == dsWaiting || record->Status == dsActive ? 1 : 0;
    }
    slots = StartBudget(slots, pending);
    bool ranOut = false;
    try {
      const std::vector<TSpoolRecord> claimed =
          spool_.IsOpen() ? spool_.Claim(slots) : std::vector<TSpoolRecord>();
      for (const TSpoolRecord& record : claimed) {
        CreateArticle(record);
        ++created;
      }
      ranOut = static_cast<int>(claimed.size()) < slots;
    } catch (const std::exception& e) {
      sucker.Log("PNNTP Execute: " + ErrorLine(e), true);
      ranOut = false;
    }
    if (ranOut && created == 0 && Cyclic && RunningCount() == 0) {
      try {
        Cycle();
      } catch (const std::exception& e) {
        sucker.Log("PNNTP Execute: " + ErrorLine(e));
      }
    }
  } catch (const std::exception&) {
    sucker.Log("PNNTP Execute End: " + Name, true);
  }
}

bool TPNntp::HasDownload(const std::string& url) const {
  if (Downloads.FindByUrl(url)) return true;
  for (const TSDownload* record : LiveDownloads()) {
    if (record->Url == url) return true;
  }
  return false;
}

namespace {

// A news job of the project for the start point, listed in the news scheduler and left inside
// BeginUpdate for the caller to finish.
TSDNntp& NewJob(TSProject& project, const std::string& url, const TStartPoint& point) {
  TSDownload* record = Sucker()->AddDownload(url);
  auto* job = dynamic_cast<TSDNntp*>(record);
  if (!job) throw std::invalid_argument("not a news address: " + url);
  job->BeginUpdate();
  job->SetPriority(static_cast<uint16_t>(project.Priority > 0 ? project.Priority : prNormal));
  // Before the project: the start point names the server, and so the article's file.
  job->StartPoint = point.Id;
  job->SetProject(&project);
  return *job;
}

}  // namespace

void TPNntp::CreateScan(TStartPoint& point) {
  NewJob(*this, point.Address, point).EndUpdate();
}

void TPNntp::CreateArticle(const TSpoolRecord& record) {
  const TStartPoint* point = StartPointOf(record);
  if (!point) throw std::logic_error("a news project without start points");
  TSDNntp& job = NewJob(*this, ArticleUrl(*point, record.Article), *point);
  job.ArticleNumber = record.Article;
  job.SetName(record.Name);
  job.EndUpdate();
}

void TPNntp::Cycle() {
  for (int i = 0; i < StartPoints.Count(); ++i) {
    TStartPoint& point = StartPoints.Items(i);
    if (HasDownload(point.Address)) continue;
    CreateScan(point);
    ++TotalFiles;
  }
}

bool TPNntp::HasWorkLeft() const {
  if (TSProject::HasWorkLeft() || StartPoints.NewCount() > 0) return true;
  if (spool_.IsOpen()) return spool_.Waiting() > 0;
  try {
    for (const TSpoolRecord& record : TSpoolFile::Read(SpoolPath()))
      if (record.State == ssSeen) return true;
  } catch (const std::exception&) {
    // An unreadable spool holds nothing to fetch.
  }
  return false;
}

bool TPNntp::SizeAccepted(int64_t size, const TSDownload* download) const {
  if (download && IsScan(*download)) return true;
  return TSProject::SizeAccepted(size, download);
}

// ---------------------------------------------------------------- downloads ending

void TPNntp::DownloadStatusChanged(TSDownload& download, uint8_t oldStatus) {
  if (spool_.IsOpen() && download.Status != oldStatus && !IsScan(download)) {
    try {
      RecordStatus(download);
    } catch (const std::exception& e) {
      Sucker()->Log("PNNTP Status: " + ErrorLine(e));
    }
  }
  TSProject::DownloadStatusChanged(download, oldStatus);
}

void TPNntp::RecordStatus(const TSDownload& download) {
  const size_t slash = download.Url.rfind('/');
  const int64_t article =
      slash == std::string::npos ? 0 : NntpNumber(download.Url.substr(slash + 1));
  std::vector<TSpoolRecord> records = spool_.Records();
  TSpoolRecord* found = nullptr;
  for (TSpoolRecord& record : records) {
    if (record.Article != article || std::to_string(record.StartPoint) != download.StartPoint)
      continue;
    // An older record of the same article (a scan that saw it twice) must not take the state of
    // the one this download claimed.
    if (!found || (found->State != ssInDownload && record.State == ssInDownload)) found = &record;
    if (found->State == ssInDownload) break;
  }
  if (found) spool_.SetState(*found, StateFor(download.Status, found->State));
}

void TPNntp::AnalyseDownload(TSDownload& download) {
  // The handlers read the article before extraction takes (and deletes) it.
  TSProject::AnalyseDownload(download);
  if (!IsScan(download)) Extract(download);
}

void TPNntp::Extract(const TSDownload& download) {
  TSucker& sucker = *Sucker();
  sucker.Log("PNNTP Extract Binaries: " + download.Url, true);
  if (spool_.IsOpen()) {
    try {
      const TPartMarker marker = TPartMarker::Parse(download.Name);
      const auto* job = dynamic_cast<const TSDNntp*>(&download);
      std::vector<TSpoolRecord> records = spool_.Records();
      const std::vector<TSpoolRecord*> parts =
          TBinaryAssembly::FindWhole(records, marker, job ? job->ArticleNumber : 0);
      if (!parts.empty()) {
        sucker.Log("PNNTP Decoding Binaries: " + download.Url, true);
        if (SaveFiles) {
          std::vector<std::string> files;
          for (const TSpoolRecord* part : parts) files.push_back(ArticleFile(*part));
          std::string dir = SavePath;
          if (!dir.ends_with('/')) dir += '/';
          std::erase_if(extractions_, [](const auto& tie) { return tie->Ended.load(); });
          // A discussion's article is kept among the project's files, not in the spool.
          const std::string text =
              (marker.Name.empty() ? "article " + std::to_string(parts[0]->Article) : marker.Name) +
              ".txt";
          extractions_.push_back(
              TSNntpBinaries::Start(sucker, std::move(files), dir, "", this, text));
          extractions_.back()->OnEnded = [this] { ExtractionEnded(); };
        }
        TBinaryAssembly::MarkUsed(records, parts, [this](const TSpoolRecord& record) {
          TSpoolFile::Rewrite(spool_.Path(), record);
        });
        sucker.Log("PNNTP Decoding Binaries End: " + download.Url, true);
      }
    } catch (const std::exception& e) {
      sucker.Log("PNNTP Binaries: " + ErrorLine(e));
    }
  }
  sucker.Log("PNNTP Extract Binaries End: " + download.Url, true);
}

void TPNntp::SetStatus(int32_t status) {
  // A cyclic project never ends: it goes on following its groups.
  if (status == psDone && Cyclic) status = psActive;
  // The files its extractions write belong in its history, which ending writes to its file.
  if (status == psDone && Status != psDone && RunningExtractions() > 0) {
    endPending_ = true;
    return;
  }
  endPending_ = false;
  if (status != psAvailable) spool_.Close();
  TSProject::SetStatus(status);
}

void TPNntp::ExtractionEnded() {
  if (endPending_ && RunningExtractions() == 0) SetStatus(psDone);
}

TProjectEndBoxes TPNntp::EndBoxes() {
  TProjectEndBoxes boxes;
  TSHNewsLinks* links = FindHandler<TSHNewsLinks>();
  boxes.push_back(projectend::Export("Export the list of links", links != nullptr, links != nullptr,
                                     {Msg().SaveLinks, projectend::kListFilter, "txt", ""},
                                     [links](const std::string& file) {
                                       if (!links)
                                         throw std::runtime_error("the project collects no links");
                                       links->Export(file);
                                     }));
  TSHEmail* emails = FindHandler<TSHEmail>();
  boxes.push_back(projectend::Export(
      "Export emails", emails != nullptr, emails != nullptr,
      {Msg().SaveEmails, projectend::kListFilter, "txt", ""}, [emails](const std::string& file) {
        if (!emails) throw std::runtime_error("the project collects no e-mails");
        emails->Export(file);
      }));
  boxes.push_back(projectend::OpenFolder("Open the project explorer", SaveFiles, SavePath));
  return boxes;
}

// ---------------------------------------------------------------- storage

bool TPNntp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSProject::LoadFromXml(elem)) return false;
  const TXuXmlElems& children = elem.Elems();
  LocalSpool = children.ReadString("LocalSpool", "");
  try {
    Binaries = children.ReadBool("Binaries", true);
    Cyclic = children.ReadBool("Cyclic", true);
  } catch (const EXuXmlConvert&) {
    LoadError = "unreadable Binaries or Cyclic";
    return false;
  }
  return true;
}

TXuXmlElem& TPNntp::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSProject::ToXml(parent);
  TXuXmlElems& out = elem.Elems();
  out.AddValue("LocalSpool", LocalSpool);
  out.AddBool("Binaries", Binaries);
  out.AddBool("Cyclic", Cyclic);
  return elem;
}
