/*
 * Checks group search over an in-memory list: word matching, the two traffic filters, repeated
 * names, the result cap with its LimitReached flag and progress callback, and where a server's
 * list file is looked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/NewsServer.h"
#include "news/GroupListFile.h"
#include "news/GroupSearch.h"
#include "support/TempDir.h"

namespace {

// Reduces a result to its names in result order, so each case compares plain string lists.
std::vector<std::string> Names(const TGroupSearchResult& result) {
  std::vector<std::string> names;
  for (const TGroupListRecord& group : result.Groups) names.push_back(group.Name);
  return names;
}

TEST(GroupSearchTest, WordsFiltersAndDuplicates) {
  const std::vector<TGroupListRecord> list = {
      {500, "alt.music.rock"}, {199, "alt.sound.small"},  {200, "alt.sound.edge"},
      {10001, "alt.mp3.huge"}, {10000, "alt.mp3.border"}, {900, "comp.lang.c"},
      {700, "alt.music.rock"},  // appended again by a new-groups listing
  };
  struct Case {
    const char* name;
    TGroupQuery query;
    std::vector<std::string> expected;
  };
  // Words match regardless of case ('SOUND' finds alt.sound.*), and the twice-listed
  // alt.music.rock comes back once. The second flag drops counts of 199 and below (199 out, 200
  // in), the third drops counts above 10000 (10001 out, 10000 in), and an empty word matches
  // nothing.
  const Case cases[] = {
      {"any word, each group once",
       {{"SOUND", "music", "mp3"}, false, false},
       {"alt.music.rock", "alt.sound.small", "alt.sound.edge", "alt.mp3.huge", "alt.mp3.border"}},
      {"low traffic is 199 or fewer", {{"sound"}, true, false}, {"alt.sound.edge"}},
      {"high traffic is more than 10000", {{"mp3"}, false, true}, {"alt.mp3.border"}},
      {"no words, no groups", {{""}, false, false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TGroupSearchResult result = groupsearch::Search(list, c.query);
    EXPECT_EQ(Names(result), c.expected);
    EXPECT_FALSE(result.LimitReached);
  }
}

TEST(GroupSearchTest, StopsAtTheLimitAndSaysSo) {
  // Exactly kLimit matches already sets LimitReached, and kLimit plus one still lists only kLimit.
  const struct {
    size_t matching;
    size_t listed;
    bool limit;
  } cases[] = {{groupsearch::kLimit - 1, groupsearch::kLimit - 1, false},
               {groupsearch::kLimit, groupsearch::kLimit, true},
               {groupsearch::kLimit + 1, groupsearch::kLimit, true}};
  for (const auto& c : cases) {
    std::vector<TGroupListRecord> list;
    for (size_t i = 0; i < c.matching; ++i) list.push_back({1, "comp.group" + std::to_string(i)});
    // A non-matching group follows the matches, yet progress must reach the full list size whether
    // the limit was reached or not.
    list.push_back({1, "alt.other"});
    size_t lastDone = 0, calls = 0;
    const TGroupSearchResult result =
        groupsearch::Search(list, {{"comp"}, false, false}, [&](size_t done, size_t total) {
          EXPECT_EQ(total, list.size());
          EXPECT_GE(done, lastDone);
          lastDone = done;
          ++calls;
        });
    EXPECT_EQ(result.Groups.size(), c.listed) << c.matching;
    EXPECT_EQ(result.LimitReached, c.limit) << c.matching;
    EXPECT_EQ(lastDone, list.size());
    EXPECT_GE(calls, 2u);
  }
}

TEST(GroupSearchTest, ListIsTakenFromTheHomeWhenNotWhereStored) {
  TempDir home;
  TNewsServer server;
  server.Id = "3";
  // With no stored name the list is News<Id>.dat in the home, a stored path in a missing directory
  // falls back to its file name in the home, and an existing stored file is used as is.
  EXPECT_EQ(groupsearch::ListPath(server, home.path()), home.path() + "/News3.dat");
  server.File = "/nonexistent-dir/groups.dat";
  EXPECT_EQ(groupsearch::ListPath(server, home.path()), home.path() + "/groups.dat");
  const std::string stored = home.file("elsewhere.dat");
  TGroupListFile::Write(stored, {{1, "a.b"}});
  server.File = stored;
  EXPECT_EQ(groupsearch::ListPath(server, home.path()), stored);
}

}  // namespace
