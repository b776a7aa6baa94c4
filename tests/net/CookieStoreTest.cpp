/*
 * Checks TCookieStore. Add takes Set-Cookie text with the URL it came from and returns whether the
 * cookie was stored; AddForDomain takes it with a domain instead. CookieHeader builds the Cookie
 * header for a later URL. The tests cover where a cookie is sent by domain, path and scheme, and
 * when it is refused or expires. They also cover how the oldest cookies are dropped when limits
 * are hit, and the order and replacement of cookies in the header.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/CookieStore.h"

namespace {

TEST(CookieStoreTest, DomainAndPathDecideWhereACookieGoes) {
  // Each case starts from an empty store; headers pairs URLs with the exact header expected, an
  // empty header meaning no cookie goes there.
  struct Case {
    const char* name;
    std::string setCookie, from;
    bool accepted;
    std::vector<std::pair<std::string, std::string>> headers;  // URL -> Cookie header
  };
  // The cases show that the host match ignores letter case and that a host-only cookie skips
  // parent and child hosts. The default path is the request's directory, which also matches
  // without a trailing slash. A Domain attribute covers the domain and its subdomains but not a
  // name that merely ends in the same letters. A Domain that is foreign, a bare top-level name or
  // part of a numeric address is refused.
  const std::vector<Case> cases = {
      {"default domain is the host only",
       "a=1",
       "http://www.site.example/dir/page",
       true,
       {{"http://www.site.example/dir/x", "a=1"},
        {"http://WWW.Site.Example/dir/x", "a=1"},
        {"http://site.example/dir/x", ""},
        {"http://sub.www.site.example/dir/x", ""}}},
      {"default path is the request's directory",
       "a=1",
       "http://h.example/dir/sub/page",
       true,
       {{"http://h.example/dir/sub/other", "a=1"},
        {"http://h.example/dir/sub", "a=1"},
        {"http://h.example/dir/", ""},
        {"http://h.example/", ""}}},
      {"page at the root gives the root path",
       "a=1",
       "http://h.example/page",
       true,
       {{"http://h.example/", "a=1"}, {"http://h.example/any/where", "a=1"}}},
      {"explicit domain covers subdomains",
       "a=1; Domain=.site.example; Path=/",
       "http://www.site.example/",
       true,
       {{"http://site.example/", "a=1"},
        {"http://deep.www.site.example/", "a=1"},
        {"http://othersite.example/", ""}}},
      {"domain without leading dot",
       "a=1; domain=site.example; path=/",
       "http://www.site.example/",
       true,
       {{"http://x.site.example/", "a=1"}}},
      {"foreign domain is refused",
       "a=1; Domain=.other.example",
       "http://www.site.example/",
       false,
       {{"http://www.other.example/", ""}, {"http://www.site.example/", ""}}},
      {"top-level domain is refused",
       "a=1; Domain=.example",
       "http://www.site.example/",
       false,
       {{"http://www.site.example/", ""}}},
      {"address hosts get no domain cookies",
       "a=1; Domain=0.0.1",
       "http://127.0.0.1/",
       false,
       {{"http://127.0.0.1/", ""}}},
      {"explicit path",
       "a=1; Path=/files",
       "http://h.example/",
       true,
       {{"http://h.example/files/x", "a=1"}, {"http://h.example/other", ""}}},
      {"expired on arrival",
       "a=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT",
       "http://h.example/",
       false,
       {{"http://h.example/", ""}}},
      {"max-age zero", "a=1; Max-Age=0", "http://h.example/", false, {{"http://h.example/", ""}}},
      {"max-age wins over an old expiry date",
       "a=1; Max-Age=3600; Expires=Sun, 06 Nov 1994 08:49:37 GMT",
       "http://h.example/",
       true,
       {{"http://h.example/", "a=1"}}},
      {"a max-age beyond any clock still keeps the cookie",
       "a=1; Max-Age=99999999999999999999999",
       "http://h.example/",
       true,
       {{"http://h.example/", "a=1"}}},
      {"a hugely negative max-age deletes",
       "a=1; Max-Age=-99999999999999999999999",
       "http://h.example/",
       false,
       {{"http://h.example/", ""}}},
      {"nameless text is refused", "=1", "http://h.example/", false, {{"http://h.example/", ""}}},
      {"secure cookie goes over https only",
       "a=1; Secure",
       "https://h.example/",
       true,
       {{"https://h.example/", "a=1"}, {"http://h.example/", ""}}},
      {"secure cookie from plain http is refused",
       "a=1; Secure",
       "http://h.example/",
       false,
       {{"https://h.example/", ""}}},
      {"cookie over the size limit is refused",
       "a=" + std::string(5000, 'x'),
       "http://h.example/",
       false,
       {{"http://h.example/", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCookieStore store;
    // Add's result alone decides acceptance. Max-Age outranks Expires, and a Max-Age too large for
    // any clock keeps the cookie while a hugely negative one deletes it. Max-Age 0 or a past
    // Expires refuses it on arrival. Secure cookies are kept only when set over https and are then
    // sent over https only.
    EXPECT_EQ(store.Add(c.setCookie, c.from), c.accepted);
    for (const auto& [url, header] : c.headers) EXPECT_EQ(store.CookieHeader(url), header) << url;
  }
}

TEST(CookieStoreTest, OldestCookiesMakeRoomPerDomainAndInAll) {
  TCookieStore store;
  // Sixty cookies on one host leave the newest fifty, so c0 to c9 are gone.
  for (int i = 0; i < 60; ++i) store.Add("c" + std::to_string(i) + "=1", "http://one.example/");
  const std::string header = store.CookieHeader("http://one.example/");
  // Each pair is name=1, so counting '=' counts cookies.
  EXPECT_EQ(std::count(header.begin(), header.end(), '='), 50);
  EXPECT_EQ(header.find("c9="), std::string::npos) << "an old cookie stayed";
  EXPECT_NE(header.find("c59="), std::string::npos);

  // 100 hosts add forty cookies each, under the per-host limit, raising the total to 4050 against
  // a store-wide limit of 3000. The 1050 oldest go, which empties one.example while the newest
  // host keeps its last cookie.
  for (int host = 0; host < 100; ++host)
    for (int i = 0; i < 40; ++i)
      store.Add("c" + std::to_string(i) + "=1", "http://h" + std::to_string(host) + ".example/");
  size_t total = 0;
  for (int host = 0; host < 100; ++host) {
    const std::string kept = store.CookieHeader("http://h" + std::to_string(host) + ".example/");
    total += static_cast<size_t>(std::count(kept.begin(), kept.end(), '='));
  }
  const std::string first = store.CookieHeader("http://one.example/");
  total += static_cast<size_t>(std::count(first.begin(), first.end(), '='));
  EXPECT_EQ(total, 3000u);
  EXPECT_EQ(first, "") << "the oldest domain's cookies stayed";
  EXPECT_EQ(store.CookieHeader("http://h99.example/").find("c39=1") != std::string::npos, true);
}

TEST(CookieStoreTest, ReplacesDeletesAndOrdersByPath) {
  TCookieStore store;
  const std::string from = "http://h.example/a/b/page";
  EXPECT_TRUE(store.Add("root=1; Path=/", from));
  EXPECT_TRUE(store.Add("deep=2; Path=/a/b", from));
  EXPECT_TRUE(store.Add("mid=3; Path=/a", from));
  // Cookies matching a URL come with the longer path first.
  EXPECT_EQ(store.CookieHeader("http://h.example/a/b/x"), "deep=2; mid=3; root=1");

  // Same name and path replaces the earlier cookie.
  EXPECT_TRUE(store.Add("mid=4; Path=/a", from));
  EXPECT_EQ(store.CookieHeader("http://h.example/a/x"), "mid=4; root=1");

  // Max-Age=0 for an existing name and path removes it, and Add still returns false.
  EXPECT_FALSE(store.Add("mid=; Path=/a; Max-Age=0", from));
  EXPECT_EQ(store.CookieHeader("http://h.example/a/x"), "root=1");
}

TEST(CookieStoreTest, ProjectCookiesAreAddedForTheirDomain) {
  TCookieStore store;
  // The cookie's own Domain attribute and the given domain, here padded and in mixed case, both
  // lead to site.example and its subdomains. An expired cookie is dropped and other domains get
  // nothing.
  store.AddForDomain("sid=abc; domain=site.example; path=/", " Site.Example ");
  store.AddForDomain("lang=en", "site.example");
  store.AddForDomain("old=1; expires=Sun, 06 Nov 1994 08:49:37 GMT", "site.example");
  EXPECT_EQ(store.CookieHeader("http://www.site.example/x"), "sid=abc; lang=en");
  EXPECT_EQ(store.CookieHeader("http://site.example/"), "sid=abc; lang=en");
  EXPECT_EQ(store.CookieHeader("http://other.example/"), "");
}

}  // namespace
