#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "news/GroupSearch.h"
#include "project/NewJob.h"

class TPNntp;

// The news path of the new-job wizard, apart from its widgets.
namespace newjob {

struct TNewsSearch {
  std::string Name;  // as the choice shows it
  std::vector<std::string> Words;
};
// The predefined searches, in the order the page shows them.
std::array<TNewsSearch, 5> NewsSearches();

// A group as the page lists it, with its server entry's Id.
struct TNewsGroup {
  std::string Name;
  std::string ServerId;
  int32_t Count = 0;
};

struct TNewsAnswers : TProjectAnswers {
  std::vector<TNewsGroup> Groups;  // the selected ones
  bool Binaries = true;
  bool Emails = false;
  bool Links = false;
  bool StartOver = false;
};

inline constexpr const char* kServerField = "server";
inline constexpr const char* kGroupsField = "groups";

// The search of the groups page: the predefined search `predefined` (an index of
// NewsSearches()), or the typed text when it is -1; the traffic filters.
TGroupQuery NewsQuery(const std::string& text, int predefined, bool skipLow, bool skipHigh);
// The search text as the project's name (as a start URL gives one).
std::string NameFromSearch(const std::string& text);
// Chosen results join the selected groups: each name once.
void AddGroups(std::vector<TNewsGroup>& selected, const std::vector<TNewsGroup>& chosen);

TProblem CheckNewsGroups(bool serverChosen, const TNewsAnswers& answers);
TProblem CheckNewsRetrieve(const TNewsAnswers& answers);

// One news start point (status new) per selected group on the group's server, the collectors
// asked for; binaries are the local copy.
std::unique_ptr<TPNntp> MakeNewsProject(const TNewsAnswers& answers, int id);
// The spool an earlier project of this file's name left beside it; gone once the new project
// is written, so the new one does not take the old one's articles for its own.
void DeleteStaleSpool(const std::string& projectFile);

}  // namespace newjob
