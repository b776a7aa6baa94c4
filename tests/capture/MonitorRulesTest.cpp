/*
 * Checks how monitored file extensions are matched and how filter patterns are proposed from URLs.
 * Each table-driven case goes through the static helpers of TMonitoredExtensions and
 * TFilterPattern or through the URL matching of a built list, and names its input when it fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "capture/FilterPattern.h"
#include "capture/MonitoredExtensions.h"
#include "core/OptionKeys.h"

namespace {

// One row of the extension table: a pattern, the extension tried against it, and whether the
// pattern is expected to accept it.
struct PatternCase {
  const char* pattern;
  const char* extension;
  bool matches;
};

TEST(MonitoredExtensions, PatternsMatchWholeExtensionsWithRangesAndWildcards) {
  // Matching ignores case and covers the whole extension, so .ZIP refuses both .ZIPX and .ZI. A
  // bracket range takes exactly one character, so .R[0-9][0-9] refuses .R1. An unclosed bracket
  // such as .[A- matches only its own text, and an empty pattern matches only an empty extension.
  const PatternCase cases[] = {
      {".ZIP", ".ZIP", true},
      {".zip", ".ZIP", true},
      {".ZIP", ".ZIPX", false},
      {".ZIP", ".ZI", false},
      {".R[0-9][0-9]", ".R01", true},
      {".R[0-9][0-9]", ".RAR", false},
      {".R[0-9][0-9]", ".R1", false},
      {".R??", ".RAR", true},
      {".[A-C]", ".B", true},
      {".[A-C]", ".D", false},
      {".[A-", ".[A-", true},
      {"", "", true},
      {".ZIP", "", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(TMonitoredExtensions::PatternMatches(c.pattern, c.extension), c.matches)
        << c.pattern << " " << c.extension;
  }
}

TEST(MonitoredExtensions, TheExtensionIsTheUrlFileNamesInUpperCase) {
  // Only the last path segment counts and the query is ignored, so a.Zip?x=1.exe gives .ZIP; a dot
  // in a directory name, or no file name at all, gives an empty extension.
  EXPECT_EQ(TMonitoredExtensions::ExtensionOf("http://h/d/a.Zip?x=1.exe"), ".ZIP");
  EXPECT_EQ(TMonitoredExtensions::ExtensionOf("http://h/d.dir/file"), "");
  EXPECT_EQ(TMonitoredExtensions::ExtensionOf("http://h/"), "");
  // Entries may be separated by commas, blanks or line ends, and an ftp URL is checked like an
  // http one.
  TMonitoredExtensions list(".zip, .r[0-9][0-9]\n.tar");
  EXPECT_TRUE(list.MatchesUrl("http://h/a.r07"));
  EXPECT_TRUE(list.MatchesUrl("ftp://h/a.TAR"));
  EXPECT_FALSE(list.MatchesUrl("http://h/a.rar"));
}

TEST(MonitoredExtensions, TheDefaultTakesLinuxArchivesImagesPackagesAndVideos) {
  const TMonitoredExtensions list(kDefaultMonitorExt);
  for (const char* name :
       {"a.tar.gz", "a.tgz", "a.tar.xz", "a.xz",  "a.bz2",      "a.zst",     "a.7z",
        "a.deb",    "a.rpm", "a.iso",    "a.img", "a.AppImage", "a.flatpak", "a.run",
        "a.bin",    "a.nzb", "a.mp4",    "a.MKV", "a.zip",      "a.tar"})
    EXPECT_TRUE(list.MatchesUrl(std::string("http://h/d/") + name + "?x=1")) << name;
  // None of these may match: .gz alone is not in the default list, and neither a name that is only
  // tar.gz, a .sig file, a name with no dot nor .targz may be monitored.
  for (const char* name : {"a.gz", "tar.gz", "a.html", "a", "a.tar.gz.sig", "a.targz"})
    EXPECT_FALSE(list.MatchesUrl(std::string("http://h/d/") + name)) << name;
}

TEST(FilterPattern, ProposalsTurnNumberedPathsIntoOneWildcard) {
  // Each run of digits, with the dots and slashes after it, becomes one star: 468x60/ becomes *x*,
  // and 12/34/ collapses to a single *. A URL without digits is proposed unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"1.2.3/", "*"},
      {"http://ads.example/banner.gif", "http://ads.example/banner.gif"},
      {"http://h/img/468x60/b.gif", "http://h/img/*x*b.gif"},
      {"http://h/a/12/34/b.gif", "http://h/a/*b.gif"},
  };
  for (const auto& [url, pattern] : cases) EXPECT_EQ(TFilterPattern::Propose(url), pattern) << url;
}

}  // namespace
