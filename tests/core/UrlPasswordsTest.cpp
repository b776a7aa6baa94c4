#include "core/UrlPasswords.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlPasswords, PasswordsAreMaskedAndUsersKept) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"DOWNLOAD: Adding ftp://user:pass@127.0.0.1:21/a.bin",
       "DOWNLOAD: Adding ftp://user:***@127.0.0.1:21/a.bin"},
      {"http://u:p@h/x => /tmp/x and http://v:q@g",
       "http://u:***@h/x => /tmp/x and http://v:***@g"},
      {"downloading https://u:p@h:8443/a?b=c#d", "downloading https://u:***@h:8443/a?b=c#d"},
      // Typed as they are, not escaped: "/", "@", ":", "?" and "#" in the password.
      {"http://user:pa/ss@host/x", "http://user:***@host/x"},
      {"ftp://user:a/b/c@host/dir/f.bin", "ftp://user:***@host/dir/f.bin"},
      {"http://user:p@ss@host/x", "http://user:***@host/x"},
      {"http://u:p:w@host/", "http://u:***@host/"},
      {"http://u:p@ss/w@host/x", "http://u:***@host/x"},
      {"http://u:p?w@host/x", "http://u:***@host/x"},
      {"http://u:p#w@host/x", "http://u:***@host/x"},
      {"http://u:p@host", "http://u:***@host"},
      {"ftp://me@mail.example:pw@host/d/f", "ftp://me@mail.example:***@host/d/f"},
      {"news://u:p@host/alt.test", "news://u:***@host/alt.test"},
      // No password to hide.
      {"http://user@host/a", "http://user@host/a"},
      {"http://user@host:8080/a@b/c", "http://user@host:8080/a@b/c"},
      {"http://host:8080/a@b", "http://host:8080/a@b"},
      {"https://host/@user/post", "https://host/@user/post"},
      {"no url here: just text @ all", "no url here: just text @ all"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskUrlPasswords(c.text), c.shown) << c.text;
}

}  // namespace
