#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "net/NntpClient.h"
#include "news/GroupListFile.h"
#include "support/InnServer.h"
#include "support/TempDir.h"

namespace {

// A server's groups, listed by INN, written to its group-list file and read back.
TEST(GroupListITest, ListAndNewGroupsFillTheFile) {
  const InnServer inn(MORVEX_TEST_SERVERS);
  inn.Post("test.scan", "one", {"1"});
  inn.Post("test.scan", "two", {"2"});
  TempDir home;
  const std::string path = TGroupListFile::PathFor(home.path(), "", "1");
  TNntpClient client;
  client.Host = "127.0.0.1";
  client.Port = inn.Port();
  client.Connect();
  std::vector<TGroupListRecord> all;
  client.ListGroups([&](const TNntpGroupLine& group) {
    all.push_back(TGroupListRecord::FromListing(group.Name, group.High, group.Low));
    return true;
  });
  TGroupListFile::Write(path, all);
  inn.NewGroup("Test.Later");
  // A new session: INN's reader keeps the view of the groups it started with.
  client.Quit();
  client.Connect();
  // Asked from before the first list, as an update within the same second is: the answer
  // repeats the groups the file already holds.
  std::vector<TGroupListRecord> fresh;
  client.ListNewGroups(Now() - 1.0 / 24, [&](const TNntpGroupLine& group) {
    fresh.push_back(TGroupListRecord::FromListing(group.Name, group.High, group.Low));
    return true;
  });
  ASSERT_GT(fresh.size(), 1u);
  fresh.push_back(fresh.back());
  TGroupListFile::Append(path, fresh);
  const std::vector<TGroupListRecord> read = TGroupListFile::Read(path);
  ASSERT_EQ(read.size(), all.size() + 1);
  EXPECT_EQ(read.back().Name, "test.later");
  const auto scan = std::find_if(read.begin(), read.end(),
                                 [](const TGroupListRecord& r) { return r.Name == "test.scan"; });
  ASSERT_NE(scan, read.end());
  EXPECT_EQ(scan->Count, 1);  // high 2 minus low 1
}

}  // namespace
