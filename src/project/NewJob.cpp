/*
 * Validates and applies the answers given for a new project, and builds and registers projects
 * from them. Check functions return an empty problem or a message with the field to focus, and
 * several rewrite the URL they were given. MakeWebProject and MakeFtpProject turn checked answers
 * into a project with one start point and its handlers. AddProject saves the project to its file
 * before handing it to the sucker and waking its schedulers. LimitsOf and ApplyLimits convert
 * between byte limits and kilobyte settings, and the URL helpers complete, pick and name URLs from
 * typed or pasted text.
 */
#include "project/NewJob.h"

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "net/UrlControls.h"
#include "project/ClassFStartPoint.h"
#include "project/ClassHEmail.h"
#include "project/ClassHFiles.h"
#include "project/ClassHLinks.h"
#include "project/ClassPFtp.h"
#include "project/ClassPWeb.h"
#include "project/ClassWStartPoint.h"

namespace newjob {

namespace {
constexpr int64_t kKb = 1024;

// The schemes a typed or pasted URL may name; "https://" before "http://", which it is not part of.
bool HoldsJobScheme(const std::string& text) {
  const std::string lower = LowerCase(text);
  for (const char* scheme : {"https://", "http://", "ftp://"}) {
    if (lower.find(scheme) != std::string::npos) return true;
  }
  return false;
}

// A web box takes the secure scheme as well as the plain one.
bool BeginsWithScheme(const std::string& url, const std::string& scheme) {
  // The comparison is case-sensitive.
  return url.starts_with(scheme) || (scheme == "http://" && url.starts_with("https://"));
}

void ApplyShared(const TProjectAnswers& answers, bool saveFiles, TSProject& project) {
  project.Name = answers.Name;
  project.SavePath = answers.SavePath;
  project.Priority = answers.Priority;
  project.Username = answers.Username;
  project.Password = answers.Password;
  project.SaveFiles = saveFiles;
  // Limits are stored in bytes; ApplyLimits converts from the kilobyte answers.
  ApplyLimits(answers.Limits, project);
  project.AcceptFormats = answers.Accept.Formats();
  project.DenyFormats = answers.Deny.Formats();
}
}  // namespace

std::vector<std::string> SplitFormats(const std::string& text) {
  std::vector<std::string> formats;
  for (size_t begin = 0; begin <= text.size();) {
    // The loop bound of "<= size" lets a trailing empty piece be tried. For example, ".js, .vbs,,"
    // gives ".JS" and ".VBS", and an empty text gives no formats.
    const size_t comma = std::min(text.find(',', begin), text.size());
    const std::string one = UpperCase(Trim(text.substr(begin, comma - begin)));
    if (!one.empty()) formats.push_back(one);
    begin = comma + 1;
  }
  return formats;
}

TLimits LimitsOf(const TSProject& project) {
  TLimits limits;
  limits.Files = project.MaxFiles > 0;
  if (limits.Files) limits.MaxFiles = project.MaxFiles;
  // A date counts as a limit only from 1000 up, so 0 means none. The date itself is copied even
  // when it is not a limit.
  limits.After = project.MinDate >= 1000;
  limits.MinDate = project.MinDate;
  limits.Before = project.MaxDate >= 1000;
  limits.MaxDate = project.MaxDate;
  limits.MinSize = project.MinFileSize > 0;
  // Sizes divide by 1024 and round down, so 1500 bytes show as 1 KB.
  if (limits.MinSize) limits.MinSizeKb = project.MinFileSize / kKb;
  limits.MaxSize = project.MaxFileSize > 0;
  if (limits.MaxSize) limits.MaxSizeKb = project.MaxFileSize / kKb;
  limits.Total = project.MaxSize > 0;
  if (limits.Total) limits.TotalKb = project.MaxSize / kKb;
  return limits;
}

void ApplyLimits(const TLimits& limits, TSProject& project) {
  // Unticked limits become 0, meaning none; ticked ones multiply back, so MinSizeKb 2 gives 2048
  // bytes.
  project.MaxFiles = limits.Files ? limits.MaxFiles : 0;
  project.MinDate = limits.After ? limits.MinDate : 0;
  project.MaxDate = limits.Before ? limits.MaxDate : 0;
  project.MinFileSize = limits.MinSize ? limits.MinSizeKb * kKb : 0;
  project.MaxFileSize = limits.MaxSize ? limits.MaxSizeKb * kKb : 0;
  project.MaxSize = limits.Total ? limits.TotalKb * kKb : 0;
}

std::array<TPreset, 7> Presets() {
  const TSMessages& m = Msg();
  // The order of these presets is the index order Formats uses for Ticked.
  return {{{m.ExtTexts, ".txt,.html,.htm,.php,.phtml,.php3,.asp,.doc,.rtf"},
           {m.ExtExecs, ".exe,.com"},
           {m.ExtArchives, ".zip,.rar,.ace,.cab,.lha,.cab,.tgz,.tar,.bh"},
           {m.ExtMultimedia, ".swf,.wav,.mid,.mod,.mp3,.mp2,.rmi,.wma"},
           {m.ExtMovies, ".avi,.mpg,.mpeg,.asf,.wmv,.mov"},
           {m.ExtImages, ".png,.jpg,.bmp,.pcx,.ico,.gif,.tif,.jpeg"},
           {m.ExtScripts, ".js,.vbs"}}};
}

std::array<TPriorityChoice, 5> PriorityChoices() {
  // Each name is paired with a priority weight, each tenfold the one before.
  return {{{"Idle", 1},
           {"Below Normal", 10},
           {"Normal", 100},
           {"Above Normal", 1000},
           {"TopMost", 10000}}};
}

std::string CompleteUrl(const std::string& text) {
  if (HoldsJobScheme(text)) return text;
  const std::string lower = LowerCase(text);
  if (lower.starts_with("www.")) return "http://" + text;
  if (lower.starts_with("ftp.")) return "ftp://" + text;
  return text;
}

std::string UrlFromClipboard(const std::string& clipboard) {
  // A clipboard often holds a sentence or several lines of URLs: the first word that is one.
  const std::string text = Trim(clipboard);
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = std::min(text.find_first_of(" \t\r\n\f\v", begin), text.size());
    const std::string url = CompleteUrl(text.substr(begin, end - begin));
    if (HoldsJobScheme(url)) return url;
    begin = end + 1;
  }
  return "http://";
}

std::string StartUrlFrom(const std::string& singleUrl, const std::string& scheme) {
  return BeginsWithScheme(singleUrl, scheme) ? singleUrl : scheme;
}

std::string NameFromUrl(const std::string& url, const std::string& scheme) {
  if (!BeginsWithScheme(url, scheme)) return {};
  const size_t separator = url.find("://");
  const size_t start = separator == std::string::npos ? 0 : separator + 3;
  std::string host = url.substr(start, url.find_first_of("/?#", start) - start);
  // With no "@", rfind returns npos, and npos + 1 wraps to 0, so nothing is erased.
  host.erase(0, host.rfind('@') + 1);
  if (!host.empty() && host[0] == '[') {
    // An IPv6 address names the project whole.
    return host.substr(1, host.find(']') - 1);
  }
  host = host.substr(0, host.find(':'));
  // A numeric address is a name only whole: cut at its last dot it would read "127.0.0".
  if (host.find_first_not_of("0123456789.") == std::string::npos) return host;
  for (const char* prefix : {"www.", "ftp."}) {
    if (StartsWithNoCase(host, prefix) && host.size() > 4) host.erase(0, 4);
  }
  const size_t dot = host.rfind('.');
  // Only the last dot and what follows are cut; a host without dots is returned whole.
  if (dot != std::string::npos) host.erase(dot);
  return host;
}

std::vector<std::string> TExtensions::Formats() const {
  if (Choice == TExtensionChoice::Custom) return SplitFormats(Custom);
  if (Choice == TExtensionChoice::None) return {};
  std::string joined;
  const auto presets = Presets();
  for (size_t i = 0; i < presets.size(); ++i) {
    if (!Ticked[i]) continue;
    if (!joined.empty()) joined += ",";
    joined += presets[i].Extensions;
  }
  // Ticked presets are joined and split together, so their extensions come out upper-cased: the
  // scripts preset gives ".JS" and ".VBS".
  return SplitFormats(joined);
}

TProblem CheckSingleUrl(std::string& url) {
  url = CompleteUrl(Trim(url));
  if (!HoldsJobScheme(url) || url.size() <= 9 || HasControlChar(url)) {
    return {Msg().NewErrorUrl, kUrlField};
  }
  return {};
}

TProblem CheckWebStart(TWebAnswers& answers) {
  std::string url = Trim(answers.Url);
  if (LowerCase(url).starts_with("www.")) url = "http://" + url;
  // The scheme alone is no start point.
  const size_t scheme = url.starts_with("https://") ? 8 : 7;
  if (!BeginsWithScheme(url, "http://") || url.size() <= scheme || HasControlChar(url))
    return {Msg().NewErrorUrl, kUrlField};
  // answers.Url is rewritten only when the URL passes.
  answers.Url = url;
  return {};
}

TProblem CheckWebRetrieve(const TWebAnswers& answers) {
  if (!answers.SaveFiles && !answers.Emails && !answers.Links) {
    return {Msg().NewErrorCopy, kRetrieveField};
  }
  if (answers.Expert) {
    // A throwaway start point parses the mask so its error message can be shown; the mask is
    // checked in expert mode only.
    TWStartPoint probe("0");
    probe.SetMask(answers.Mask, true);
    if (!probe.MaskError().empty()) return {probe.MaskError(), kMaskField};
  }
  return {};
}

TProblem CheckFtpStart(TFtpAnswers& answers) {
  std::string url = Trim(answers.Url);
  if (url.find('.') == std::string::npos || url.size() <= 7 || HasControlChar(url))
    return {Msg().NewErrorUrl, kUrlField};
  if (!url.ends_with('/')) url += '/';
  answers.Url = url;
  if (!answers.SaveFiles && !answers.ListFiles) return {Msg().NewErrorList, kRetrieveField};
  return {};
}

TProblem CheckNames(const TProjectAnswers& answers) {
  if (Trim(answers.Name).empty()) return {Msg().NewErrorPrj, kNameField};
  if (Trim(answers.SavePath).empty()) return {Msg().NewErrorDir, kDirField};
  return {};
}

std::unique_ptr<TPWeb> MakeWebProject(const TWebAnswers& answers, int id) {
  auto project = std::make_unique<TPWeb>(id);
  ApplyShared(answers, answers.SaveFiles, *project);
  project->Proxy = answers.Proxy;
  TWStartPoint& start = project->StartPoints.AddWeb();
  start.Address = answers.Url;
  start.Status = kStartPointNew;
  // -1 marks a level with no limit.
  start.Level = answers.LimitLevel ? answers.Level : -1;
  start.LevelIn = answers.LimitLevelIn ? answers.LevelIn : -1;
  start.LevelOut = answers.LimitLevelOut ? answers.LevelOut : -1;
  start.SetMask(answers.Mask, answers.Expert);
  // The links drive the crawl: there is always a collector.
  project->AddHandler<TSHLinks>();
  if (answers.Emails) project->AddHandler<TSHEmail>();
  return project;
}

std::unique_ptr<TPFtp> MakeFtpProject(const TFtpAnswers& answers, int id) {
  auto project = std::make_unique<TPFtp>(id);
  ApplyShared(answers, answers.SaveFiles, *project);
  project->Proxy = answers.Proxy;
  TFStartPoint& start = project->StartPoints.AddFtp();
  start.Address = answers.Url;
  start.Status = kStartPointNew;
  start.Level = answers.LimitLevel ? answers.Level : -1;
  // FTP projects always get both the link and the file handler.
  project->AddHandler<TSHLinks>();
  project->AddHandler<TSHFiles>();
  return project;
}

TSProject& AddProject(std::unique_ptr<TSProject> project, const std::string& file,
                      const std::function<void()>& saved) {
  // The project is saved to its file and `saved` is called before ownership passes to the sucker.
  // The returned reference is the project as the sucker holds it.
  project->FileName = file;
  project->Status = psAvailable;
  project->SaveToFile();
  if (saved) saved();
  TSucker& sucker = *Sucker();
  TSProject& added = sucker.AddProject(std::move(project));
  sucker.KickSchedulers();
  return added;
}

}  // namespace newjob
