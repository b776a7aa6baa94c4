#pragma once

#include <cstdint>

#include "remote/PageTemplate.h"

class TSucker;

// The rows of the three tables, built on the main thread from the controller's lists.
namespace remote {

// The history from its newest entry backwards.
std::vector<TRowList> HistoryRows(const TSucker& sucker, int64_t maxCount);
// The projects from the last opened backwards.
std::vector<TRowList> ProjectRows(const TSucker& sucker, int64_t maxCount);
// Every web, then FTP, then news download, each list in its order; a row that fails is left out.
std::vector<TRowList> DownloadRows(const TSucker& sucker);

}  // namespace remote
