#include "core/LogFile.h"

#include <gtest/gtest.h>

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

}  // namespace
