/*
 * Turns the wizard's news answers into a news project. The groups page builds its search with
 * NewsQuery and grows its selection with AddGroups. CheckNewsGroups and CheckNewsRetrieve gate the
 * pages, MakeNewsProject builds the project, and DeleteStaleSpool clears the spool beside its
 * file.
 */
#include "project/NewNewsJob.h"

#include <algorithm>
#include <filesystem>

#include "core/Messages.h"
#include "core/StrUtils.h"
#include "project/ClassHEmail.h"
#include "project/ClassHNewsLinks.h"
#include "project/ClassNStartPoint.h"
#include "project/ClassPNntp.h"

namespace newjob {

std::array<TNewsSearch, 5> NewsSearches() {
  return {{{"Adult Newsgroups", {"erotica"}},
           {"Binaries Newsgroups", {"binaries"}},
           {"Games Newsgroups", {"games"}},
           {"Music Newsgroups", {"sound", "music", "mp3"}},
           {"Pictures Newsgroups", {"pictures"}}}};
}

TGroupQuery NewsQuery(const std::string& text, int predefined, bool skipLow, bool skipHigh) {
  TGroupQuery query;
  const auto searches = NewsSearches();
  // Any index outside the five searches, -1 included, uses the trimmed typed text as the only
  // word; index 3, for instance, searches for sound, music and mp3.
  if (predefined >= 0 && predefined < static_cast<int>(searches.size())) {
    query.Words = searches[static_cast<size_t>(predefined)].Words;
  } else {
    query.Words = {Trim(text)};
  }
  query.SkipLowTraffic = skipLow;
  query.SkipHighTraffic = skipHigh;
  return query;
}

std::string NameFromSearch(const std::string& text) {
  // Every text begins with the empty scheme, so the trimmed search text goes through the same host
  // rules as a start URL.
  return NameFromUrl(Trim(text), "");
}

void AddGroups(std::vector<TNewsGroup>& selected, const std::vector<TNewsGroup>& chosen) {
  for (const TNewsGroup& group : chosen) {
    // A group is matched by name alone, so the same name on another server is not added; since
    // selected grows inside the loop, repeats within chosen are dropped too.
    const bool listed = std::any_of(selected.begin(), selected.end(),
                                    [&](const TNewsGroup& s) { return s.Name == group.Name; });
    if (!listed) selected.push_back(group);
  }
}

TProblem CheckNewsGroups(bool serverChosen, const TNewsAnswers& answers) {
  // The server is checked first, so with neither a server nor groups only the server message is
  // shown.
  if (!serverChosen) return {Msg().NewNoServer, kServerField};
  if (answers.Groups.empty()) return {Msg().NewNoGroup, kGroupsField};
  return {};
}

TProblem CheckNewsRetrieve(const TNewsAnswers& answers) {
  if (!answers.Binaries && !answers.Emails && !answers.Links) {
    return {Msg().NewErrorBinaries, kRetrieveField};
  }
  return {};
}

std::unique_ptr<TPNntp> MakeNewsProject(const TNewsAnswers& answers, int id) {
  auto project = std::make_unique<TPNntp>(id);
  project->Name = answers.Name;
  project->SavePath = answers.SavePath;
  project->Priority = answers.Priority;
  project->SaveFiles = answers.Binaries;
  project->Binaries = answers.Binaries;
  project->Cyclic = answers.StartOver;
  ApplyLimits(answers.Limits, *project);
  for (const TNewsGroup& group : answers.Groups) {
    TNStartPoint& start = project->StartPoints.AddNntp();
    start.Address = "news://" + group.Name + "/";
    start.Server = group.ServerId;
    start.Status = kStartPointNew;
  }
  if (answers.Links) project->AddHandler<TSHNewsLinks>();
  if (answers.Emails) project->AddHandler<TSHEmail>();
  return project;
}

void DeleteStaleSpool(const std::string& projectFile) {
  std::filesystem::path spool(projectFile);
  // projects/foo.xml gives projects/foo.spl; a missing file or a failed removal only sets the
  // ignored error code, so nothing throws.
  spool.replace_extension(".spl");
  std::error_code ignored;
  std::filesystem::remove(spool, ignored);
}

}  // namespace newjob
