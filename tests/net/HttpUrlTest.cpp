#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/HttpUrl.h"

namespace {

TEST(HttpUrlTest, ParseSplitsWhatARequestNeeds) {
  struct Case {
    std::string url;
    std::string scheme, user, password, host;
    int port;
    std::string target, hostPort;
  };
  const std::vector<Case> cases = {
      {"http://example.com", "http", "", "", "example.com", 80, "/", "example.com"},
      {"HTTP://Example.com:8080/a/b.bin?x=1&y=2#top", "http", "", "", "Example.com", 8080,
       "/a/b.bin?x=1&y=2", "Example.com:8080"},
      {"http://user:pa%3Ass@host:81/f", "http", "user", "pa:ss", "host", 81, "/f", "host:81"},
      {"http://a@b@host/f", "http", "a@b", "", "host", 80, "/f", "host"},
      {"http://[::1]:8080/x", "http", "", "", "::1", 8080, "/x", "[::1]:8080"},
      {"http://host?q=1", "http", "", "", "host", 80, "/?q=1", "host"},
      {"http://host/my file.bin", "http", "", "", "host", 80, "/my%20file.bin", "host"},
      {"http://host:/f", "http", "", "", "host", 80, "/f", "host"},
      {"http://host:x1/f", "http", "", "", "host", -1, "/f", "host:-1"},
      {"http://host:70000/f", "http", "", "", "host", -1, "/f", "host:-1"},
      {"www.example.com/f", "http", "", "", "www.example.com", 80, "/f", "www.example.com"},
      {"https://secure.example/f", "https", "", "", "secure.example", 443, "/f", "secure.example"},
      {"https://secure.example:80/f", "https", "", "", "secure.example", 80, "/f",
       "secure.example:80"},
      {"localhost:8080/f", "http", "", "", "localhost", 8080, "/f", "localhost:8080"},
      {"mailto:someone@host", "mailto", "someone", "", "host", 80, "/", "host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    THttpUrl url = THttpUrl::Parse(c.url);
    EXPECT_EQ(url.Scheme, c.scheme);
    EXPECT_EQ(url.User, c.user);
    EXPECT_EQ(url.Password, c.password);
    EXPECT_EQ(url.Host, c.host);
    EXPECT_EQ(url.Port, c.port);
    EXPECT_EQ(url.Target, c.target);
    EXPECT_EQ(url.HostPort(), c.hostPort);
  }
}

TEST(HttpUrlTest, AbsoluteDropsCredentialsAndFragment) {
  EXPECT_EQ(THttpUrl::Parse("http://u:p@Host:8080/a?b#c").Absolute(), "http://Host:8080/a?b");
}

TEST(HttpUrlTest, ResolveFollowsRfc3986) {
  // The examples of RFC 3986, 5.4, against its base URL.
  const std::string base = "http://a/b/c/d;p?q";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"ftp://other/x.bin", "ftp://other/x.bin"},
  };
  for (const auto& [reference, expected] : cases) {
    SCOPED_TRACE(reference);
    EXPECT_EQ(THttpUrl::Resolve(base, reference), expected);
  }
  EXPECT_EQ(THttpUrl::Resolve("http://u:p@h:81/a/b", "c"), "http://u:p@h:81/a/c");
}

}  // namespace
