#include "core/LogFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace {

TEST(LogFile, UrlPasswordsAreMasked) {
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"DOWNLOAD: Adding ftp://user:pass@127.0.0.1:21/a.bin",
       "DOWNLOAD: Adding ftp://user:***@127.0.0.1:21/a.bin"},
      {"http://u:p@h/x => /tmp/x and http://v:q@g",
       "http://u:***@h/x => /tmp/x and http://v:***@g"},
      {"http://user@host/a", "http://user@host/a"},      // no password
      {"http://host:8080/a@b", "http://host:8080/a@b"},  // an @ in the path
      {"http://u:p:w@host/", "http://u:***@host/"},      // a colon in the password
      {"no url here: just text @ all", "no url here: just text @ all"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskUrlPasswords(c.text), c.logged) << c.text;
}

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
