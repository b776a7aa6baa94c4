/*
 * Builds the line the lists show for a stopped or waiting download. It fills the retry message's
 * %retry%, %count%, %time% and %reason% from the record's retry fields and error text.
 */
#include "engine/DownloadReason.h"

#include "core/DateTime.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "engine/ClassDownload.h"

std::string DownloadReason(const TSDownload& download) {
  // A failure wins over a retry still pending. A NextRetry of 0 means no retry is waiting.
  if (download.Status == dsFailed) return download.ErrorText;
  if (download.NextRetry == 0) return {};
  std::string text = Msg().StatusRetry;
  text = ReplaceVar(text, "%retry%", std::to_string(download.RetryCount));
  text = ReplaceVar(text, "%count%", std::to_string(download.RetryLimit));
  text = ReplaceVar(text, "%time%", NextRetryTime(download));
  return ReplaceVar(text, "%reason%", download.ErrorText);
}

std::string NextRetryTime(const TSDownload& download) {
  if (download.NextRetry == 0) return {};
  // The log's stamp is "dd/mm/yyyy hh:mm:ss".
  return FormatLogTime(download.NextRetry).substr(11);
}
