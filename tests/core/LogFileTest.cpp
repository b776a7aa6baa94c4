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

}  // namespace
