/*
 * Checks the TSUtils helpers case by case: joining and splitting URLs, percent decoding, wildcard
 * masks, host:port parsing, cleaning file names and local paths, the two-letter password encoding,
 * proxy lookup in an options tree, temporary files and running external programs. Most tests are
 * tables of input and expected output run through one loop, with the inputs streamed into the
 * failure message so a broken row names itself. The proxy tests build their XML through
 * AddProxyGroup and compare every field through ExpectSame. The temporary-file tests share
 * TempDirTest, which points TMPDIR at a fresh directory and restores it afterwards.
 */
#include "engine/ClassUtils.h"

#include "core/XuXml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct TextCase {
  std::string in;
  std::string expected;
};

struct CombineCase {
  std::string base;
  std::string link;
  std::string expected;
};

TEST(TSUtilsTest, CombineUrl) {
  const std::vector<CombineCase> cases = {
      {"http://host", "a.html", "http://host/a.html"},
      {"http://host/dir/page.html", "../x.html", "http://host/x.html"},
      {"http://host/dir/sub", "img.gif", "http://host/dir/sub/img.gif"},
      {"http://host/dir/", "img.gif", "http://host/dir/img.gif"},
      {"http://host:8080", "a.html", "http://host:8080/a.html"},
      // The last segment is a file as soon as it holds a dot, even inside the query.
      {"http://host/dir/page.html?a=b/c.d", "x.html", "http://host/dir/x.html"},
      {"http://host/dir/page;jsessionid=1", "x.html", "http://host/dir/page/x.html"},
      // A query cut after a "/" leaves that directory: no second slash.
      {"http://host/dir/?q", "x", "http://host/dir/x"},
      {"http://host/?q", "a/b.html", "http://host/a/b.html"},
      // A base ending in "/" is taken as it stands, query included.
      {"http://host/d/?q=/x/", "a", "http://host/d/?q=/x/a"},
      // A base that is only a host gets its root, however many dots the host holds.
      {"https://www.x.com", "a.html", "https://www.x.com/a.html"},
      // Root-relative links keep only scheme and host.
      {"http://host/dir/page.html", "/root.html", "http://host/root.html"},
      {"http://host/a/b/", "/", "http://host/"},
      {"", "/a", ""},
      {"host", "/a", ""},
      // Absolute links (a colon within the first 10 characters).
      {"http://host/dir/", "mailto:x", "mailto:x"},
      {"http://host/dir/", "ftp://h/f", "ftp://h/f"},
      {"http://host/dir/", "ftp://h/./f", "ftp://h/f"},
      // Network-path references keep the base's scheme and name their own host; a bare "//"
      // (a script's protocol glue) names none.
      {"http://host/dir/", "//other/x.js", "http://other/x.js"},
      {"https://host/dir/", "//other", "https://other"},
      {"http://host/_static/", "//", ""},
      {"http://host/", "///x", ""},
      {"http://host/", "page.php?t=12:30", "http://host/page.php?t=12:30"},
      {"http://host/dir/", "WWW.example.com/a", "http://WWW.example.com/a"},
      {"http://host/dir/", "www.example.com", "http://www.example.com"},
      // Leading dot segments.
      {"http://host/dir/", "./a/./b.html", "http://host/dir/a/b.html"},
      {"http://host/a/b/c.html", "../../x", "http://host/x"},
      {"http://host/a/b/c.html", ".././../x", "http://host/x"},
      {"http://host/a.html", "../../x", "http://host/x"},
      {"http://a.b/c/", "../x", "http://a.b/x"},
      // Dot segments anywhere in the path are resolved (RFC 3986, 5.2.4), whatever the host
      // length, and never climb above the root.
      {"http://ab/c/", "../x", "http://ab/x"},
      {"http://host/", "dir/./x/../y.html", "http://host/dir/y.html"},
      {"http://host/dir/", "a/../../b", "http://host/b"},
      {"http://host/", "a/././b", "http://host/a/b"},
      {"http://host/", "../../distutils/", "http://host/distutils/"},
      {"http://host/a/", "/b/../c/./d.html", "http://host/c/d.html"},
      {"http://host/a/", "x/..", "http://host/a/"},
      // Only the path: a query keeps its dots and slashes.
      {"http://host/a/", "../s.php?p=../x/./y", "http://host/s.php?p=../x/./y"},
      // Doubled slashes the page wrote are its own.
      {"http://host/", "a//b.html", "http://host/a//b.html"},
      {"", "a.html", "a.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSUtils::CombineUrl(c.base, c.link), c.expected)
        << "base '" << c.base << "' link '" << c.link << "'";
  }
}

TEST(TSUtilsTest, UrlWithoutQuery) {
  const std::vector<TextCase> cases = {
      {"http://host/a.cgi?x=1", "http://host/a.cgi"},
      {"http://host/a;jsessionid=9?x", "http://host/a"},
      {"http://host:8080/a?x", "http://host:8080/a"},
      {"https://host/a", "https://host/a"},
      {"host:21/a", "host:21/a"},
      {"www.example.com:8080/a", "www.example.com"},
      {"http://host/?a:b", "http://host/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TSUtils::UrlWithoutQuery(c.in), c.expected) << c.in;
}

// The query is removed before the last '/' is looked for, so "a?b/c" gives "a". The segment then
// stops at ';', '#' or ':', and %20 becomes a space, while "a%2520b" comes back as written. A URL
// with no path gives its host without the port, and one ending in '/' gives "".
TEST(TSUtilsTest, UrlFileName) {
  const std::vector<TextCase> cases = {
      {"http://host/dir/file.zip?x=1", "file.zip"},
      {"http://host:8080", "host"},
      {"http://host", "host"},
      {"ftp://h/d/", ""},
      {"http://host:8080/dir/file.zip", "file.zip"},
      {"http://host/a/x:y", "x"},
      {"http://host/a/b.txt;type=i", "b.txt"},
      {"http://host/a/page.html#top", "page.html"},
      {"http://host/a?b/c", "a"},
      {"http://host/my%20file%20.txt", "my file .txt"},
      {"http://host/a%2520b", "a%2520b"},
      {"file.zip", "file.zip"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TSUtils::UrlFileName(c.in), c.expected) << c.in;
}

// Decodes '+' to a space and only the escapes listed here, with hex digits in either case. %41,
// %20 and %40 stay as written, and so does a lone trailing '%'. A double-encoded comma or
// semicolon ("%252C") decodes all the way, while "%253A" and "%2525" decode one level only.
TEST(TSUtilsTest, DecodeUrlText) {
  const std::vector<TextCase> cases = {
      {"%2B", "+"},
      {"+", " "},
      {"a+b%2Bc", "a b+c"},
      {"%252C", ","},
      {"%253B", ";"},
      {"%253A", "%3A"},
      {"%2525", "%25"},
      {"%3a%2f%2F%3A", "://:"},
      {"%3D%26%3B%28%29", "=&;()"},
      {"%22%27%24%5C%23%21", "\"'$\\#!"},
      {"%2c%7e%3C%3e", ",~<>"},
      {"%41%20%", "%41%20%"},
      {"user%40host", "user%40host"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TSUtils::DecodeUrlText(c.in), c.expected) << c.in;
}

// '*' matches any run, possibly empty, and the rest compares case-sensitively over the whole text.
// The rows "*.zip" on "a.zip.zip" and "a*c" on "abcbc" both give false. A star stops where the
// text after it first matches, and no later place is tried.
TEST(TSUtilsTest, MatchMask) {
  struct Case {
    std::string mask;
    std::string text;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"*", "", true},
      {"*", "anything at all", true},
      {"**", "x", true},
      {"", "", true},
      {"", "a", false},
      {"abc", "abc", true},
      {"abc", "ABC", false},
      {"abc", "abcd", false},
      {"*.zip", "file.zip", true},
      {"*.zip", "a.zip.zip", false},
      {"*.zip", "file.rar", false},
      {"abc*", "abcdef", true},
      {"abc*", "abc", true},
      {"abc*", "xabc", false},
      {"a*c", "abc", true},
      {"a*c", "ac", true},
      {"a*c", "abcbc", false},
      {"a*", "", false},
      {"*x", "", false},
      {"a*b*c", "axbyc", true},
      {"a*b*c", "acb", false},
      {"*a*", "bab", true},
      {"*a*", "bbb", false},
      {"*a*a", "aa", true},
      {"*a*a", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSUtils::MatchMask(c.mask, c.text), c.expected)
        << "mask '" << c.mask << "' text '" << c.text << "'";
  }
}

// Splits at the first ':' and reads the rest as a port only when it is all digits and fits. An
// empty rest, letters, an overflow or a second colon (as in "h:1:2") give the default 21, and the
// host part is still kept. An empty host with a valid port is accepted.
TEST(TSUtilsTest, SplitHostPort) {
  struct Case {
    std::string text;
    std::string host;
    int port;
  };
  const std::vector<Case> cases = {
      {"host", "host", 21},     {"host:8021", "host", 8021}, {"host:", "host", 21},
      {"host:abc", "host", 21}, {"host:80x", "host", 21},    {"host:99999999999", "host", 21},
      {":99", "", 99},          {"h:1:2", "h", 21},          {"", "", 21},
  };
  for (const auto& c : cases) {
    THostPort result = TSUtils::SplitHostPort(c.text);
    EXPECT_EQ(result.host, c.host) << c.text;
    EXPECT_EQ(result.port, c.port) << c.text;
  }
}

// Turns remote text into a single file name. Letters of any script and the punctuation in ascii
// survive, including the two-byte no-break space. Separators, ':', '?', '*', '<', '>', '|', '"',
// control bytes (the two-byte C1 one too) and every malformed UTF-8 sequence are dropped. A result
// of "." or ".." becomes empty.
TEST(TSUtilsTest, StripIllegalChars) {
  const std::string ascii =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.()-_+~ ";
  const std::string stem(300, 'a');
  const std::string letters = "报告报告报告报告报告报告报告报告报告报告";  // 60 bytes
  std::string longLetters;
  // Each 60-byte block is 20 three-byte letters, so every letter boundary falls on a multiple of 3
  // bytes.
  for (int i = 0; i < 5; ++i) longLetters += letters;  // 300 bytes
  // Length rows traced: stem+".tar" keeps its extension after 246 letters, 250 bytes in all.
  // longLetters+".pdf" keeps 246 bytes, 82 whole letters. "a"+longLetters has no extension and
  // keeps "a" plus 249 bytes, 83 letters. A 41-byte ".eee…" suffix is not kept, and that name is
  // simply cut to its first 250 bytes.
  const std::vector<TextCase> cases = {
      {ascii, ascii},
      {"çèéùêâûîôöëäúíóáàìòñõ", "çèéùêâûîôöëäúíóáàìòñõ"},
      {"ÄÉÇ Загрузки Téléchargements", "ÄÉÇ Загрузки Téléchargements"},
      {"报告.pdf", "报告.pdf"},
      {"a\xE2\x82\xAC"
       "b",
       "a\xE2\x82\xAC"
       "b"},
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x"},
      {"C:\\dir/sub:name?*", "Cdirsubname"},
      {"<>|\"'#%&,;=!@$[]{}^`", "'#%&,;=!@$[]{}^`"},
      {"tab\there\nnl\x7F\r", "tabherenl"},
      {std::string("nul\0byte", 8), "nulbyte"},
      {"c1\xC2\x85"
       "control\xC2\xA0nbsp",
       "c1control\xC2\xA0nbsp"},
      // Invalid UTF-8: lone bytes, cut sequences, overlong forms, surrogates.
      {"\xC3", ""},
      {"\xC3"
       "a",
       "a"},
      {"\xA9\xC3\xC3\xA9", "\xC3\xA9"},
      {"\xC0\xAF"
       "x",
       "x"},
      {"\xED\xA0\x80"
       "y",
       "y"},
      {"\xF5\x80\x80\x80z", "z"},
      {".", ""},
      {"..", ""},
      {"./", ""},
      {"...", "..."},
      {"", ""},
      // Cut to 250 bytes, so that "NAME.part" still fits the file system's 255, the extension
      // kept, no letter split.
      {stem + ".tar", std::string(246, 'a') + ".tar"},
      {stem, std::string(250, 'a')},
      {longLetters + ".pdf", longLetters.substr(0, 246) + ".pdf"},
      {"a" + longLetters, "a" + longLetters.substr(0, 249)},
      {stem + "." + std::string(40, 'e'), (stem + "." + std::string(40, 'e')).substr(0, 250)},
  };
  for (const auto& c : cases) {
    const std::string clean = TSUtils::StripIllegalChars(c.in);
    EXPECT_EQ(clean, c.expected) << c.in;
    // Checked on every row: the partial-file name built from the result must also fit 255 bytes.
    EXPECT_LE(clean.size() + std::string_view(".part").size(), 255u) << c.in;
  }
}

// Cleans a whole path. '/' stays the separator, while '\\', ':', '?' and malformed UTF-8 bytes are
// dropped and doubled slashes collapse. "." and ".." segments are removed, not resolved, so
// "a/../../etc/passwd" becomes "a/etc/passwd". Three dots form an ordinary name.
TEST(TSUtilsTest, CleanLocalPath) {
  const std::vector<TextCase> cases = {
      {"/home/u/dl/host/a/b.zip", "/home/u/dl/host/a/b.zip"},
      {"/a//b/../c?.txt", "/a/b/c.txt"},
      {"a/../../etc/passwd", "a/etc/passwd"},
      {"../x", "x"},
      {"a/.../b", "a/.../b"},
      {"a/./b/", "a/b/"},
      {"c:/x:y", "c/xy"},
      {":", ""},
      {"a\\b\\\\c", "abc"},
      {"/dl///x", "/dl/x"},
      {"dl/Café ñ.txt", "dl/Café ñ.txt"},
      {"dl/\xE2\x82\xAC"
       "uro/日本",
       "dl/\xE2\x82\xAC"
       "uro/日本"},
      {"dl/x\xC3/y", "dl/x/y"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TSUtils::CleanLocalPath(c.in), c.expected) << c.in;
}

// Remote text ends up in local paths: no combination of dots, separators and dropped characters
// may leave a ".." behind.
TEST(TSUtilsTest, CleanLocalPathNeverClimbs) {
  // Every string of 1 to 7 characters over these six is tried, 335922 strings in all. The lone
  // lead byte \xC3 is dropped by the cleaner, so it stands for a character whose removal could
  // bring two dots together.
  const std::string alphabet = "./\\:a\xC3";
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 7; ++length) {
    std::vector<std::string> next;
    for (const auto& prefix : level) {
      for (char c : alphabet) next.push_back(prefix + c);
    }
    for (const auto& path : next) {
      std::string clean = TSUtils::CleanLocalPath(path);
      // Wrapping the result in slashes finds ".." at the start, at the end or as the whole path
      // with one search. ASSERT stops at the first bad string instead of reporting thousands.
      ASSERT_EQ(("/" + clean + "/").find("/../"), std::string::npos) << path << " -> " << clean;
    }
    level = std::move(next);
  }
}

// Each row checks both directions, so encoding and decoding must stay inverse.
TEST(TSUtilsTest, EncodePassword) {
  const std::vector<TextCase> cases = {
      {"abc", "CjCjCj"},
      {"", ""},
      {std::string(1, '\x01'), "Cd"},
      {std::string(1, '\xFE'), "Rs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSUtils::EncodePassword(c.in), c.expected) << c.in;
    EXPECT_EQ(TSUtils::DecodePassword(c.expected), c.in) << c.expected;
  }
}

// Only whole pairs are decoded, and a trailing unpaired letter is ignored.
TEST(TSUtilsTest, DecodePasswordIgnoresOddLastCharacter) {
  EXPECT_EQ(TSUtils::DecodePassword("CjCjC"), "ab");
  EXPECT_EQ(TSUtils::DecodePassword("C"), "");
}

// Each byte becomes a pair whose first letter lies in 'C'..'R' and second in 'd'..'s'. That gives
// 16 × 16 pairs, exactly one per byte value, which the all-bytes round trip needs.
TEST(TSUtilsTest, PasswordRoundTrip) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  std::string reversed(allBytes.rbegin(), allBytes.rend());
  std::string constant(300, 'x');  // the key wraps after 255 positions
  std::string mixed;
  // Since 37 is odd, every 256 consecutive i give each byte value exactly once.
  for (int i = 0; i < 1000; ++i) mixed += static_cast<char>((i * 37 + 11) % 256);
  const std::vector<std::string> passwords = {"",       "a",      "p@ss w0rd", allBytes,
                                              reversed, constant, mixed};
  for (const auto& password : passwords) {
    std::string stored = TSUtils::EncodePassword(password);
    ASSERT_EQ(stored.size(), password.size() * 2);
    for (size_t i = 0; i < stored.size(); i += 2) {
      EXPECT_TRUE(stored[i] >= 'C' && stored[i] <= 'R') << i;
      EXPECT_TRUE(stored[i + 1] >= 'd' && stored[i + 1] <= 's') << i;
    }
    EXPECT_EQ(TSUtils::DecodePassword(stored), password) << "length " << password.size();
  }
  // Same byte at positions 1 and 257: same XOR key, so the same stored pair.
  std::string stored = TSUtils::EncodePassword(constant);
  EXPECT_EQ(stored.substr(0, 2), stored.substr(512, 2));
  // The same 'x' at the next position must give another pair, so the stored form depends on
  // position as well as on the byte.
  EXPECT_NE(stored.substr(0, 2), stored.substr(2, 2));
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

// One "Http" or "Ftp" group of the options' "Proxies" element.
void AddProxyGroup(TXuXmlElem& proxies, const std::string& group, const std::string& current,
                   const std::vector<Attrs>& entries) {
  // The group carries the name in use as its Current attribute, and each entry becomes a Proxy
  // child with its attributes in order.
  TXuXmlElem& elem = proxies.Elems().Add(group);
  elem.Props().Add("Current", current);
  for (const auto& attrs : entries) {
    TXuXmlElem& entry = elem.Elems().Add("Proxy");
    for (const auto& [name, value] : attrs) entry.Props().Add(name, value);
  }
}

void ExpectSame(const THttpProxySettings& actual, const THttpProxySettings& expected,
                const std::string& label) {
  EXPECT_EQ(actual.host, expected.host) << label;
  EXPECT_EQ(actual.port, expected.port) << label;
  EXPECT_EQ(actual.user, expected.user) << label;
  EXPECT_EQ(actual.pass, expected.pass) << label;
  EXPECT_EQ(actual.sendAuth, expected.sendAuth) << label;
}

void ExpectSame(const TFtpProxySettings& actual, const TFtpProxySettings& expected,
                const std::string& label) {
  EXPECT_EQ(actual.host, expected.host) << label;
  EXPECT_EQ(actual.port, expected.port) << label;
  EXPECT_EQ(actual.user, expected.user) << label;
  EXPECT_EQ(actual.pass, expected.pass) << label;
  EXPECT_EQ(actual.type, expected.type) << label;
}

// kHttpP1Again repeats p1's host with other values, to see which entry wins. kHttpP1BadPort has a
// port too large to read, which makes that entry unreadable.
const Attrs kHttpP1 = {{"Host", "p1"}, {"Port", "8080"}, {"User", "u1"}, {"Pass", "pw1"}};
const Attrs kHttpP1Again = {{"Host", "p1"}, {"Port", "3128"}, {"User", "u2"}, {"Pass", "pw2"}};
const Attrs kHttpP2 = {{"Host", "p2"}, {"Port", "81"}, {"User", "x"}, {"Pass", "y"}};
const Attrs kHttpP1BadPort = {{"Host", "p1"}, {"Port", "99999999999"}, {"User", "b"}};

// Names compare exactly, with case, and the last matching entry wins. Missing attributes in a
// match give port -1 and empty strings, and sendAuth becomes true. With no match nothing changes,
// sendAuth included. An empty name or an unreadable entry clears only sendAuth. An unreadable
// entry also ends the scan: a match before it is kept and one after it is never reached.
TEST(TSUtilsProxyTest, ApplyHttpProxy) {
  struct Case {
    std::string label;
    std::vector<Attrs> entries;
    std::string name;
    THttpProxySettings before;
    THttpProxySettings expected;
  };
  const THttpProxySettings fresh;
  const THttpProxySettings used{"old", 1, "ou", "op", true};
  const std::vector<Case> cases = {
      {"match", {kHttpP2, kHttpP1}, "p1", fresh, {"p1", 8080, "u1", "pw1", true}},
      {"later match wins", {kHttpP1, kHttpP1Again}, "p1", fresh, {"p1", 3128, "u2", "pw2", true}},
      {"missing attributes", {{{"Host", "p1"}}}, "p1", used, {"p1", -1, "", "", true}},
      {"exact comparison", {kHttpP1}, "P1", fresh, fresh},
      {"no match", {kHttpP2}, "p1", used, used},
      {"empty name", {kHttpP1}, "", used, {"old", 1, "ou", "op", false}},
      {"unreadable after match",
       {kHttpP1, kHttpP1BadPort},
       "p1",
       fresh,
       {"p1", 8080, "u1", "pw1", false}},
      {"unreadable ends the scan",
       {kHttpP1BadPort, kHttpP1},
       "p1",
       used,
       {"old", 1, "ou", "op", false}},
  };
  for (const auto& c : cases) {
    TXuXmlElem proxies("Proxies");
    AddProxyGroup(proxies, "Http", "", c.entries);
    THttpProxySettings settings = c.before;
    TSUtils::ApplyHttpProxy(settings, proxies, c.name);
    ExpectSame(settings, c.expected, c.label);
  }
}

// Reads the Http group's own Current, never the Ftp one. Settings carry from call to call, so an
// empty Current only clears sendAuth and keeps the p2 fields. With no Http group at all, sendAuth
// is cleared as well.
TEST(TSUtilsProxyTest, ApplyDefaultHttpProxyUsesCurrent) {
  TXuXmlElem proxies("Proxies");
  AddProxyGroup(proxies, "Http", "p2", {kHttpP1, kHttpP2});
  AddProxyGroup(proxies, "Ftp", "p1", {});
  THttpProxySettings settings;
  TSUtils::ApplyDefaultHttpProxy(settings, proxies);
  ExpectSame(settings, {"p2", 81, "x", "y", true}, "current p2");

  TXuXmlElem direct("Proxies");
  AddProxyGroup(direct, "Http", "", {kHttpP1});
  TSUtils::ApplyDefaultHttpProxy(settings, direct);
  ExpectSame(settings, {"p2", 81, "x", "y", false}, "direct connection");

  TXuXmlElem empty("Proxies");
  settings.sendAuth = true;
  TSUtils::ApplyDefaultHttpProxy(settings, empty);
  EXPECT_FALSE(settings.sendAuth) << "no Http group";
}

Attrs FtpEntry(const std::string& host, const std::string& type) {
  return {{"Host", host}, {"Port", "2121"}, {"User", "fu"}, {"Pass", "fp"}, {"Type", type}};
}

// Two rules differ from HTTP. Type is taken only from 0 to 4, and anything else, absent or
// unreadable included, gives -1. An unreadable entry is skipped instead of ending the scan, so a
// match on either side still applies. An empty name sets type -1 and leaves the other fields.
TEST(TSUtilsProxyTest, ApplyFtpProxy) {
  struct Case {
    std::string label;
    std::vector<Attrs> entries;
    std::string name;
    TFtpProxySettings before;
    TFtpProxySettings expected;
  };
  const TFtpProxySettings fresh;
  const TFtpProxySettings used{"old", 1, "ou", "op", 3};
  const Attrs badPort = {{"Host", "f1"}, {"Port", "-99999999999"}, {"Type", "4"}};
  const std::vector<Case> cases = {
      {"type 0", {FtpEntry("f1", "0")}, "f1", fresh, {"f1", 2121, "fu", "fp", 0}},
      {"type 2",
       {FtpEntry("f2", "1"), FtpEntry("f1", "2")},
       "f1",
       fresh,
       {"f1", 2121, "fu", "fp", 2}},
      {"type 4", {FtpEntry("f1", "4")}, "f1", fresh, {"f1", 2121, "fu", "fp", 4}},
      {"type 5", {FtpEntry("f1", "5")}, "f1", used, {"f1", 2121, "fu", "fp", -1}},
      {"negative type", {FtpEntry("f1", "-2")}, "f1", used, {"f1", 2121, "fu", "fp", -1}},
      {"type not a number", {FtpEntry("f1", "x")}, "f1", used, {"f1", 2121, "fu", "fp", -1}},
      {"no type", {{{"Host", "f1"}}}, "f1", used, {"f1", -1, "", "", -1}},
      {"later match wins",
       {FtpEntry("f1", "1"), FtpEntry("f1", "3")},
       "f1",
       fresh,
       {"f1", 2121, "fu", "fp", 3}},
      {"exact comparison", {FtpEntry("f1", "1")}, "F1", used, used},
      {"empty name", {FtpEntry("f1", "1")}, "", used, {"old", 1, "ou", "op", -1}},
      {"unreadable skipped",
       {FtpEntry("f1", "1"), badPort},
       "f1",
       fresh,
       {"f1", 2121, "fu", "fp", 1}},
      {"unreadable skipped first",
       {badPort, FtpEntry("f1", "2")},
       "f1",
       fresh,
       {"f1", 2121, "fu", "fp", 2}},
  };
  for (const auto& c : cases) {
    TXuXmlElem proxies("Proxies");
    AddProxyGroup(proxies, "Ftp", "", c.entries);
    TFtpProxySettings settings = c.before;
    TSUtils::ApplyFtpProxy(settings, proxies, c.name);
    ExpectSame(settings, c.expected, c.label);
  }
}

// Http names f1 and Ftp names f2, so getting f2 shows the FTP default reads only its own group. An
// empty Current then gives type -1.
TEST(TSUtilsProxyTest, ApplyDefaultFtpProxyUsesCurrent) {
  TXuXmlElem proxies("Proxies");
  AddProxyGroup(proxies, "Http", "f1", {});
  AddProxyGroup(proxies, "Ftp", "f2", {FtpEntry("f1", "1"), FtpEntry("f2", "2")});
  TFtpProxySettings settings;
  TSUtils::ApplyDefaultFtpProxy(settings, proxies);
  ExpectSame(settings, {"f2", 2121, "fu", "fp", 2}, "current f2");

  TXuXmlElem direct("Proxies");
  AddProxyGroup(direct, "Ftp", "", {FtpEntry("f1", "1")});
  TSUtils::ApplyDefaultFtpProxy(settings, direct);
  EXPECT_EQ(settings.type, -1) << "direct connection";
}

// TearDown restores TMPDIR exactly, unsetting it if it was unset, and then removes the directory.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    hadTmpDir_ = old != nullptr;
    if (hadTmpDir_) oldTmpDir_ = old;
    // mkdtemp creates the directory and rewrites the XXXXXX in place, so the string is copied into
    // dir_ only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "utilsXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (hadTmpDir_) {
      setenv("TMPDIR", oldTmpDir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  bool hadTmpDir_ = false;
  std::string oldTmpDir_;
};

// TMPDIR is tried with and without a trailing slash. Both must give distinct, empty, regular
// ".tmp" files directly inside the directory.
TEST_F(TempDirTest, TempFileNameCreatesNewEmptyFiles) {
  for (const std::string& tmpDir : {dir_.string(), dir_.string() + "/"}) {
    setenv("TMPDIR", tmpDir.c_str(), 1);
    std::string first = TSUtils::TempFileName();
    std::string second = TSUtils::TempFileName();
    EXPECT_NE(first, second);
    for (const auto& name : {first, second}) {
      std::filesystem::path path(name);
      EXPECT_EQ(path.parent_path(), dir_) << name;
      EXPECT_TRUE(path.filename().string().starts_with(".tmp")) << name;
      ASSERT_TRUE(std::filesystem::is_regular_file(path)) << name;
      EXPECT_EQ(std::filesystem::file_size(path), 0u) << name;
    }
  }
}

// A TMPDIR that does not exist must throw std::system_error instead of returning a name.
TEST_F(TempDirTest, TempFileNameFailsInMissingDirectory) {
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  EXPECT_THROW(TSUtils::TempFileName(), std::system_error);
}

// The result is true only when the program starts and exits with status 0. A missing path, an
// unknown name, an empty list and an exit status of 1 all give false.
TEST(TSUtilsTest, RunCommand) {
  struct Case {
    std::vector<std::string> argv;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{"/nonexistent/systemctl", "reboot"}, false},
      {{"no-such-command-in-path"}, false},
      {{}, false},
      {{"true"}, true},
      {{"false"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSUtils::RunCommand(c.argv), c.expected)
        << (c.argv.empty() ? std::string("(empty)") : c.argv[0]);
  }
}

}  // namespace

// Success gives "". A failure gives the program's own output, from stderr or stdout with
// surrounding spaces trimmed. If the program wrote nothing, the text names it with its exit status
// or signal. A program that cannot start gives the system error text, and an empty list gives
// "nothing to run".
TEST(TSUtilsTest, RunForReasonGivesTheProgramsOwnWords) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"true"}, ""},
      {{"false"}, "false exited with status 1"},
      {{"sh", "-c", "echo '  Access denied  ' >&2; exit 4"}, "Access denied"},
      {{"sh", "-c", "echo to stdout; exit 2"}, "to stdout"},
      {{"sh", "-c", "kill -9 $$"}, "sh ended by signal 9"},
      {{"no-such-command-in-path"},
       "cannot run no-such-command-in-path: No such file or directory"},
      {{}, "nothing to run"},
  };
  for (const auto& [argv, reason] : cases) {
    EXPECT_EQ(TSUtils::RunForReason(argv), reason) << (argv.empty() ? "(empty)" : argv.back());
  }
  // A program that talks without end: only the first 4 KiB are kept, and it is not left blocked.
  EXPECT_EQ(
      TSUtils::RunForReason({"sh", "-c", "head -c 100000 /dev/zero | tr '\\0' x; exit 1"}).size(),
      4096u);
}
