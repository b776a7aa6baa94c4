/*
 * Tests three static helpers of the HTTP server. CrossSite decides from Host, Origin, Referer and
 * Sec-Fetch-Site whether a request comes from another site. SameSecret compares two strings in
 * full, and LocalLocation turns a request path into a redirect target on this server.
 */
#include <gtest/gtest.h>

#include "remote/ClassHttpServer.h"

namespace {

// With none of the three source headers, the request is allowed. An Origin or a Referer must have
// the same host and port as Host, in any letter case, and containing the host text is not enough.
// Sec-Fetch-Site passes only as "same-origin" or "none", and an Origin of "null" or one with no
// Host to compare is refused.
TEST(CrossSiteTest, RefusesRequestsFromOtherSites) {
  struct {
    std::vector<std::pair<std::string, std::string>> headers;
    bool refused;
  } cases[] = {
      {{{"Host", "127.0.0.1:8080"}}, false},  // curl, a bookmark
      {{}, false},
      {{{"Host", "127.0.0.1:8080"}, {"Origin", "http://127.0.0.1:8080"}}, false},
      {{{"Host", "box:8080"}, {"Origin", "http://BOX:8080"}}, false},
      {{{"Host", "127.0.0.1:8080"}, {"Referer", "http://127.0.0.1:8080/index.html?x"}}, false},
      {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-origin"}}, false},
      {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "none"}}, false},
      {{{"Host", "127.0.0.1:8080"}, {"Origin", "http://evil.example"}}, true},
      {{{"Host", "127.0.0.1:8080"}, {"Origin", "http://127.0.0.1:8081"}}, true},
      {{{"Host", "127.0.0.1:8080"}, {"Origin", "null"}}, true},
      {{{"Host", "127.0.0.1:8080"}, {"Referer", "http://evil.example/127.0.0.1:8080"}}, true},
      {{{"Host", "127.0.0.1:8080"}, {"Referer", "http://127.0.0.1:8080.evil.example/"}}, true},
      {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "cross-site"}}, true},
      {{{"Host", "127.0.0.1:8080"}, {"Sec-Fetch-Site", "same-site"}}, true},
      // The Origin decides over a Referer that agrees.
      {{{"Host", "h"}, {"Origin", "http://evil"}, {"Referer", "http://h/"}}, true},
      {{{"Origin", "http://127.0.0.1:8080"}}, true},  // no Host to compare with
  };
  for (const auto& c : cases) {
    remote::THttpRequest request;
    request.Headers = c.headers;
    std::string text;
    // Builds the header list only for the failure message.
    for (const auto& [name, value] : c.headers) text += name + ": " + value + "; ";
    EXPECT_EQ(TSHttpServer::CrossSite(request), c.refused) << text;
  }
}

// Letter case counts and a prefix is not a match, including an empty secret against a non-empty
// one.
TEST(CrossSiteTest, SecretsCompareWhole) {
  EXPECT_TRUE(TSHttpServer::SameSecret("S3cret", "S3cret"));
  EXPECT_FALSE(TSHttpServer::SameSecret("S3cret", "s3cret"));
  EXPECT_FALSE(TSHttpServer::SameSecret("S3cret", "S3cre"));
  EXPECT_FALSE(TSHttpServer::SameSecret("", "x"));
}

// After an action the browser goes back to the page it came from, never to another server.
TEST(CrossSiteTest, RedirectsStayOnThisServer) {
  const struct {
    const char* path;
    const char* location;
  } cases[] = {
      {"/", "/"},
      {"/index.html", "/index.html"},
      {"/a//b/", "/a//b/"},
      {"//evil.example/", "/evil.example/"},
      {"///evil.example/x", "/evil.example/x"},
      {"/\\evil.example/", "/evil.example/"},
      {"/\\/\\evil.example", "/evil.example"},
      {"//", "/"},
  };
  // Any leading run of slashes and backslashes collapses to one, so "//evil.example/" cannot act
  // as a link to another host. Slashes later in the path stay as they are.
  for (const auto& c : cases) EXPECT_EQ(TSHttpServer::LocalLocation(c.path), c.location) << c.path;
}

}  // namespace
