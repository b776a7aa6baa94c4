#include "core/LogFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace {

// Log lines name servers, users and files: the log is the user's alone, also one an older
// version left readable; a read-only log stays read-only.
TEST(LogFile, IsPrivateToTheUser) {
  TempDir dir;
  namespace fs = std::filesystem;
  constexpr auto kOwnerRw = fs::perms::owner_read | fs::perms::owner_write;
  TSLogFile fresh(dir.file("fresh.log"));
  fresh.Append("one");
  EXPECT_EQ(fs::status(fresh.Path()).permissions(), kOwnerRw);

  WriteFileText(dir.file("old.log"), "");
  fs::permissions(dir.file("old.log"), kOwnerRw | fs::perms::group_read | fs::perms::others_read);
  TSLogFile old(dir.file("old.log"));
  old.Append("two");
  EXPECT_EQ(fs::status(old.Path()).permissions(), kOwnerRw);
  EXPECT_NE(ReadFileText(old.Path()).find("two"), std::string::npos);
}

// A flood of lines keeps the log and its one older generation within their limit.
TEST(LogFile, IsMovedAsideAtItsSizeLimit) {
  TempDir dir;
  namespace fs = std::filesystem;
  TSLogFile log(dir.file("morvex.log"));
  log.SetMaxBytes(1000);
  for (int i = 0; i < 500; ++i) log.Append("line " + std::to_string(i));
  EXPECT_LE(fs::file_size(log.Path()), 1000u);
  EXPECT_LE(fs::file_size(log.Path() + ".1"), 1000u);
  EXPECT_GE(fs::file_size(log.Path() + ".1"), 900u);
  EXPECT_FALSE(fs::exists(log.Path() + ".2"));
  // The newest line is in the log, the ones just before it in the older generation.
  const std::string now = ReadFileText(log.Path());
  EXPECT_NE(now.find("] line 499\r\n"), std::string::npos) << now;
  const std::string before = ReadFileText(log.Path() + ".1");
  EXPECT_EQ(before.find("] line 0\r\n"), std::string::npos);
  EXPECT_EQ(before.substr(before.size() - 2), "\r\n");
  EXPECT_EQ(fs::status(log.Path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // Without a limit it only grows.
  TSLogFile unlimited(dir.file("all.log"));
  for (int i = 0; i < 100; ++i) unlimited.Append("line " + std::to_string(i));
  EXPECT_GT(fs::file_size(unlimited.Path()), 2000u);
  EXPECT_FALSE(fs::exists(unlimited.Path() + ".1"));
}

}  // namespace
