#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPFtp;
class TPWeb;
class TSProject;

// The rules of the new-job wizard, apart from its widgets: what the boxes start with, what each
// page checks and with which message, and how the answers become a project.
namespace newjob {

struct TPreset {
  std::string Name;  // a message text
  const char* Extensions;
};
// The seven extension groups, in the order the pages show them.
std::array<TPreset, 7> Presets();

struct TPriorityChoice {
  std::string Name;
  int32_t Value;
};
std::array<TPriorityChoice, 5> PriorityChoices();
constexpr int kNormalPriority = 2;  // the preselected choice

// "www." gets "http://" in front and "ftp." gets "ftp://" unless the text names "http://",
// "https://" or "ftp://".
std::string CompleteUrl(const std::string& text);
// The single-download box from the clipboard: its first word that is a URL once completed,
// "http://" when there is none.
std::string UrlFromClipboard(const std::string& clipboard);
// The start box of a web (scheme "http://", which admits "https://") or FTP ("ftp://") project
// from that text.
std::string StartUrlFrom(const std::string& singleUrl, const std::string& scheme);
// The project name a start URL gives: its host without a leading "www." or "ftp." and without
// its last label, a numeric address whole; empty when the URL does not begin with the scheme
// (for "http://", or "https://").
std::string NameFromUrl(const std::string& url, const std::string& scheme);

// A failed check: the message to show and the field to focus.
struct TProblem {
  std::string Message;
  std::string Field;
  explicit operator bool() const { return !Message.empty(); }
};

struct TLimits {
  bool Files = false;
  int32_t MaxFiles = 10000;
  bool After = false;
  double MinDate = 0;
  bool Before = false;
  double MaxDate = 0;
  bool MinSize = false;
  int64_t MinSizeKb = 10;
  bool MaxSize = false;
  int64_t MaxSizeKb = 2000;
  bool Total = false;
  int64_t TotalKb = 200000;
};

// A project's limits as the check boxes show them, and back: sizes in kbytes; an unchecked limit
// is off (0, or the date unset).
TLimits LimitsOf(const TSProject& project);
void ApplyLimits(const TLimits& limits, TSProject& project);

// The comma text of extensions a user types, as a project stores it (upper case, no blanks).
std::vector<std::string> SplitFormats(const std::string& text);

enum class TExtensionChoice { None, Predefined, Custom };
struct TExtensions {
  TExtensionChoice Choice = TExtensionChoice::None;
  std::array<bool, 7> Ticked{};
  std::string Custom = ".zip,.exe";
  // The upper-case list a project stores: empty for None.
  std::vector<std::string> Formats() const;
};

// The pages every project path shares.
struct TProjectAnswers {
  std::string Name;
  std::string SavePath;
  int32_t Priority = 100;
  std::string Username;
  std::string Password;
  std::string Proxy;
  TLimits Limits;
  TExtensions Accept;
  TExtensions Deny;
};

struct TWebAnswers : TProjectAnswers {
  std::string Url = "http://";
  bool LimitLevel = false;
  int32_t Level = 10;
  bool LimitLevelIn = false;
  int32_t LevelIn = 5;
  bool LimitLevelOut = true;
  int32_t LevelOut = 0;
  std::string Mask;
  bool Expert = false;
  bool SaveFiles = true;
  bool Emails = false;
  bool Links = false;
};

struct TFtpAnswers : TProjectAnswers {
  std::string Url = "ftp://";
  bool LimitLevel = false;
  int32_t Level = 0;
  bool SaveFiles = true;
  bool ListFiles = false;
};

struct TSingleAnswers {
  std::string Url;
  std::string FileName;
  int32_t Priority = 100;
  std::string Username;
  std::string Password;
  std::string Referer;
  std::string Proxy;
};

// Field names the checks report.
inline constexpr const char* kUrlField = "url";
inline constexpr const char* kMaskField = "mask";
inline constexpr const char* kRetrieveField = "retrieve";
inline constexpr const char* kNameField = "name";
inline constexpr const char* kDirField = "dir";

// Each page's check; the URL ones complete the URL they pass.
TProblem CheckSingleUrl(std::string& url);
TProblem CheckWebStart(TWebAnswers& answers);
// What to retrieve, and a mask that must compile in expert mode.
TProblem CheckWebRetrieve(const TWebAnswers& answers);
TProblem CheckFtpStart(TFtpAnswers& answers);
TProblem CheckNames(const TProjectAnswers& answers);

// The new project with its start point (status new), collectors and fields; no file name yet.
std::unique_ptr<TPWeb> MakeWebProject(const TWebAnswers& answers, int id);
std::unique_ptr<TPFtp> MakeFtpProject(const TFtpAnswers& answers, int id);

// Writes the project to `file`, runs `saved` (the file written, the project not started yet),
// lists it with the controller, makes it available and kicks the schedulers. Throws
// std::system_error when the file cannot be written (nothing is listed then).
TSProject& AddProject(std::unique_ptr<TSProject> project, const std::string& file,
                      const std::function<void()>& saved = nullptr);

}  // namespace newjob
