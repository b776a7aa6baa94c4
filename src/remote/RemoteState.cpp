/*
 * Supplies a page template's plain values and tables. Value answers from the per-page cache first;
 * the date and memory figures are computed on the calling thread, and every other name goes to
 * MainThreadValue, run through the main loop. Table runs the row builders through the main loop
 * the same way. Both hand stop_ to invoke.
 */
#include "remote/RemoteState.h"

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "platform/MainLoop.h"
#include "remote/MemoryStatus.h"
#include "remote/RemoteRows.h"

namespace remote {

TRemoteState::TRemoteState(TSucker& sucker, platform::MainLoop& loop, std::stop_token stop)
    : sucker_(sucker), loop_(loop), stop_(std::move(stop)) {}

std::optional<std::string> TRemoteState::Value(const std::string& name) {
  auto cached = cache_.find(name);
  // Results are cached whatever they are, nullopt included, so an unknown name also costs only one
  // main-thread call per page.
  if (cached != cache_.end()) return cached->second;
  std::optional<std::string> value;
  if (name == "DATETIME") {
    value = FormatLogTime(Now());
  } else if (name == "MEM_USAGE" || name == "MEM_FREE") {
    TMemoryStatus memory = TMemoryStatus::Read();
    // MEM_USAGE is total minus available: 8000 total with 3000 available gives 5000.
    value = std::to_string(name == "MEM_FREE" ? memory.Available : memory.Total - memory.Available);
  } else {
    // value starts as nullopt and keeps it if the lambda never runs; that nullopt is then cached
    // like any answer.
    loop_.invoke([&] { value = MainThreadValue(sucker_, name); }, stop_);
  }
  cache_.emplace(name, value);
  return value;
}

std::vector<TRowList> TRemoteState::Table(const std::string& name, int64_t maxCount) {
  std::vector<TRowList> rows;
  loop_.invoke(
      [&] {
        // An unmatched name returns no rows, and maxCount does not limit the downloads table.
        if (name == "HISTORY_TABLE") rows = HistoryRows(sucker_, maxCount);
        if (name == "PROJECTS_TABLE") rows = ProjectRows(sucker_, maxCount);
        if (name == "DOWNLOADS_TABLE") rows = DownloadRows(sucker_);
      },
      stop_);
  return rows;
}

std::optional<std::string> TRemoteState::MainThreadValue(TSucker& sucker, const std::string& name) {
  auto limit = [&sucker](const TCatSucker& scheduler) {
    // Any non-zero SpeedLimit reads as the message's "on" text, zero as its "off" text.
    return scheduler.SpeedLimit ? Msg().HttpValOn : Msg().HttpValOff;
  };
  if (name == "PROJCOUNT") return std::to_string(sucker.Projects.Count());
  if (name == "HTTPCOUNT") return std::to_string(sucker.WebScheduler.Downloads.Count());
  if (name == "FTPCOUNT") return std::to_string(sucker.FtpScheduler.Downloads.Count());
  if (name == "NNTPCOUNT") return std::to_string(sucker.NntpScheduler.Downloads.Count());
  if (name == "SPEED") return std::to_string(sucker.CurrentSpeed());
  if (name == "COUNTER") return std::to_string(sucker.Options.DownloadSize);
  if (name == "HTTP_LIMIT_VAL") return limit(sucker.WebScheduler);
  if (name == "FTP_LIMIT_VAL") return limit(sucker.FtpScheduler);
  if (name == "NNTP_LIMIT_VAL") return limit(sucker.NntpScheduler);
  if (name == "DOWNLOAD_DIR") return sucker.DownloadDir();
  return std::nullopt;
}

}  // namespace remote
