/*
 * Locates a server entry's group-list file and filters its records by name words and traffic.
 * Search lower-cases the words and drops empty ones, and returns nothing when none remain.
 * Matching records come out in list order, each name once, up to kLimit.
 */
#include "news/GroupSearch.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "core/StrUtils.h"
#include "engine/NewsServer.h"

namespace groupsearch {

namespace {
constexpr size_t kProgressEvery = 4096;
}  // namespace

std::string ListPath(const TNewsServer& server, const std::string& home) {
  const std::string stored = TGroupListFile::PathFor(home, server.File, server.Id);
  std::error_code error;
  // This overload of exists does not throw: a path that cannot be checked counts as absent, and
  // the fallback is used.
  if (std::filesystem::exists(stored, error)) return stored;
  return TGroupListFile::PathFor(home, std::filesystem::path(stored).filename().string(), "");
}

TGroupSearchResult Search(const std::vector<TGroupListRecord>& records, const TGroupQuery& query,
                          const TProgress& progress) {
  std::vector<std::string> words;
  for (const std::string& word : query.Words) {
    if (!word.empty()) words.push_back(LowerCase(word));
  }
  TGroupSearchResult result;
  if (words.empty()) return result;
  // New groups appended to a list may name a group it held already.
  std::unordered_set<std::string> listed;
  for (size_t i = 0; i < records.size(); ++i) {
    // The callback gets records 0, 4096, 8192 and so on, then the total once at the end, even when
    // the limit stopped the walk early.
    if (progress && i % kProgressEvery == 0) progress(i, records.size());
    const TGroupListRecord& record = records[i];
    if (query.SkipLowTraffic && record.Count < kLowTraffic) continue;
    if (query.SkipHighTraffic && record.Count > kHighTraffic) continue;
    const std::string name = LowerCase(record.Name);
    const bool named = std::any_of(words.begin(), words.end(), [&](const std::string& word) {
      return name.find(word) != std::string::npos;
    });
    if (!named || listed.contains(name)) continue;
    listed.insert(name);
    result.Groups.push_back(record);
    // A full list says so even when no further group would have matched.
    if (result.Groups.size() == kLimit) {
      result.LimitReached = true;
      break;
    }
  }
  if (progress) progress(records.size(), records.size());
  return result;
}

}  // namespace groupsearch
