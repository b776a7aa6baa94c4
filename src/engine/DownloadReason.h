#pragma once

#include <string>

class TSDownload;

// Why a download is not going on, in a line the lists show: the reason of a failed one, or the
// retry it waits for ("Retry 3 of 199 at 14:02:31: connection refused"); empty otherwise.
std::string DownloadReason(const TSDownload& download);
// The time of day of the next retry ("14:02:31"); empty when none is waiting.
std::string NextRetryTime(const TSDownload& download);
