/*
 * Turns the controller's history, projects and downloads into template rows, each a list of
 * name/value pairs. The three builders read the TSucker directly and take no lock themselves;
 * RemoteState calls them inside loop_.invoke. URLs, download names, reasons and error texts pass
 * through MaskUrlPasswords before they leave, while PRJ_USERNAME and PRJ_PASSWORD carry the
 * project's values as stored. A negative maxCount means no limit, and zero gives no rows.
 */
#include "remote/RemoteRows.h"

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/UrlPasswords.h"
#include "engine/DownloadReason.h"

namespace remote {

namespace {

// Returns null for a status not listed, and ProjectRows then leaves PRJ_STATUS out of the row
// rather than emitting an empty value; psCancelled reads "failed".
const char* ProjectStatusName(int32_t status) {
  switch (status) {
    case psAvailable:
      return "available";
    case psActive:
      return "active";
    case psPaused:
      return "paused";
    case psDone:
      return "done";
    case psCancelled:
      return "failed";
    default:
      return nullptr;
  }
}

// Every status other than the four listed reads "failed"; an active download that is not resumable
// is "active2", so a theme can tell the two apart.
std::string DownloadStatusName(const TSDownload& download) {
  switch (download.Status) {
    case dsWaiting:
      return "available";
    case dsActive:
      return download.Resumable ? "active" : "active2";
    case dsPaused:
      return "paused";
    case dsDone:
      return "done";
    default:
      return "failed";
  }
}

// Example: {"zip", "rar"} gives "zip,rar"; an empty list gives an empty string.
std::string CommaJoined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

// "dd/mm/yyyy"; empty for an unset date.
std::string ShortDate(double value) {
  // Values below 1000 count as unset and give an empty cell; otherwise only the first ten
  // characters of the log-time text are kept.
  if (value < 1000) return {};
  return FormatLogTime(value).substr(0, 10);
}

// Everything after the last '/', or the whole path when there is none: "/a/b.zip" gives "b.zip".
std::string FileNamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<TRowList> HistoryRows(const TSucker& sucker, int64_t maxCount) {
  std::vector<TRowList> rows;
  const auto& entries = sucker.History.Entries();
  // Walks backwards so the newest entry comes first; with maxCount 2 and five entries, the last
  // two are returned, newest first.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (maxCount >= 0 && static_cast<int64_t>(rows.size()) >= maxCount) break;
    const TSHistoryItem& item = **it;
    rows.push_back({{"HISTORY_FILENAME", item.Filename},
                    {"HISTORY_FILE", FileNamePart(item.Filename)},
                    {"HISTORY_DATE", FormatLogTime(item.Date)},
                    {"HISTORY_SIZE", std::to_string(item.Size)},
                    {"HISTORY_PROJECT", item.Project},
                    {"HISTORY_URL", MaskUrlPasswords(item.Url)}});
  }
  return rows;
}

std::vector<TRowList> ProjectRows(const TSucker& sucker, int64_t maxCount) {
  std::vector<TRowList> rows;
  // Same counting rule as HistoryRows, the projects taken from the highest index down to 0.
  for (int i = sucker.Projects.Count() - 1; i >= 0; --i) {
    if (maxCount >= 0 && static_cast<int64_t>(rows.size()) >= maxCount) break;
    const TSProject& project = sucker.Projects.Items(i);
    uint64_t speed = 0;
    // PRJ_SPEED is the sum of the current speeds of the project's live downloads, 0 when none is
    // live.
    for (const TSDownload* download : project.LiveDownloads()) speed += download->GetSpeed();
    TRowList row = {{"PRJ_NAME", project.Name},
                    {"PRJ_FILENAME", project.FileName},
                    {"PRJ_DOWNLOADED", std::to_string(project.CurrentSize)},
                    {"PRJ_MAXFILES", std::to_string(project.MaxFiles)},
                    {"PRJ_MAXSIZE", std::to_string(project.MaxSize)},
                    {"PRJ_CURRENTFILES", std::to_string(project.CurrentFiles)},
                    {"PRJ_TOTALFILES", std::to_string(project.TotalFiles)},
                    {"PRJ_PROGRESS", std::to_string(project.Progress())},
                    {"PRJ_SPEED", std::to_string(speed)},
                    {"PRJ_ID", std::to_string(project.Id)},
                    {"PRJ_MINDATE", ShortDate(project.MinDate)},
                    {"PRJ_MAXDATE", ShortDate(project.MaxDate)},
                    {"PRJ_ACCEPTFORMATS", CommaJoined(project.AcceptFormats)},
                    {"PRJ_DENYFORMATS", CommaJoined(project.DenyFormats)},
                    {"PRJ_USERNAME", project.Username},
                    {"PRJ_PASSWORD", project.Password}};
    if (const char* status = ProjectStatusName(project.Status))
      row.emplace_back("PRJ_STATUS", status);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TRowList> DownloadRows(const TSucker& sucker) {
  std::vector<TRowList> rows;
  // One row per download, in the order ForEachDownload visits them; DOWNLOAD_PROJECT is empty for
  // a download without a project.
  sucker.ForEachDownload([&rows](TSDownload& download) {
    // The try covers every getter called while building the row, so an exception from any of them
    // drops only that download.
    try {
      rows.push_back({{"DOWNLOAD_STATUS", DownloadStatusName(download)},
                      {"DOWNLOAD_ID", download.Id},
                      {"DOWNLOAD_NAME", MaskUrlPasswords(download.Name)},
                      {"DOWNLOAD_FILENAME", download.Filename},
                      {"DOWNLOAD_SIZE", std::to_string(download.Size)},
                      {"DOWNLOAD_PROGRESS", std::to_string(download.GetPercent())},
                      {"DOWNLOAD_SPEED", std::to_string(download.GetSpeed())},
                      {"DOWNLOAD_LEFT", download.GetTimeLeft()},
                      {"DOWNLOAD_PROJECT", download.Project ? download.Project->Name : ""},
                      {"DOWNLOAD_URL", MaskUrlPasswords(download.Url)},
                      {"DOWNLOAD_REASON", MaskUrlPasswords(DownloadReason(download))},
                      {"DOWNLOAD_ERROR", MaskUrlPasswords(download.ErrorText)},
                      {"DOWNLOAD_RETRIES", std::to_string(download.RetryCount)},
                      {"DOWNLOAD_NEXTRETRY", NextRetryTime(download)}});
    } catch (const std::exception&) {
      // One record that cannot be shown does not hide the others.
    }
  });
  return rows;
}

}  // namespace remote
