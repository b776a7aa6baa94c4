#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "news/GroupListFile.h"

struct TNewsServer;

// What a group search asks of a server's group list.
struct TGroupQuery {
  // A group is listed when its name holds one of these (compared in lower case).
  std::vector<std::string> Words;
  bool SkipLowTraffic = false;   // groups of 199 articles or fewer
  bool SkipHighTraffic = false;  // groups of more than 10000
};

struct TGroupSearchResult {
  std::vector<TGroupListRecord> Groups;  // in the list's order, each group once
  bool LimitReached = false;             // stopped at kLimit groups
};

// Finds groups in a server's group-list file.
namespace groupsearch {

constexpr size_t kLimit = 1000;
constexpr int32_t kLowTraffic = 200;
constexpr int32_t kHighTraffic = 10000;

// The list of a server entry: its File (or "News" + Id + ".dat") where stored; when no file is
// there, the same name in the home. Whether it exists is for the caller to see.
std::string ListPath(const TNewsServer& server, const std::string& home);

// Called every so many records with the number read and the total.
using TProgress = std::function<void(size_t done, size_t total)>;
TGroupSearchResult Search(const std::vector<TGroupListRecord>& records, const TGroupQuery& query,
                          const TProgress& progress = nullptr);

}  // namespace groupsearch
