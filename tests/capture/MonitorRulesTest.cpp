#include <gtest/gtest.h>

#include <string>

#include "capture/FilterPattern.h"
#include "capture/MonitoredExtensions.h"

namespace {

struct PatternCase {
  const char* pattern;
  const char* extension;
  bool matches;
};

TEST(MonitoredExtensions, PatternsMatchWholeExtensionsWithRangesAndWildcards) {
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
  EXPECT_EQ(TMonitoredExtensions::ExtensionOf("http://h/d/a.Zip?x=1.exe"), ".ZIP");
  EXPECT_EQ(TMonitoredExtensions::ExtensionOf("http://h/d.dir/file"), "");
  EXPECT_EQ(TMonitoredExtensions::ExtensionOf("http://h/"), "");
  TMonitoredExtensions list(".zip, .r[0-9][0-9]\n.tar");
  EXPECT_TRUE(list.MatchesUrl("http://h/a.r07"));
  EXPECT_TRUE(list.MatchesUrl("ftp://h/a.TAR"));
  EXPECT_FALSE(list.MatchesUrl("http://h/a.rar"));
}

TEST(FilterPattern, ProposalsTurnNumberedPathsIntoOneWildcard) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.2.3/", "*"},
      {"http://ads.example/banner.gif", "http://ads.example/banner.gif"},
      {"http://h/img/468x60/b.gif", "http://h/img/*x*b.gif"},
      {"http://h/a/12/34/b.gif", "http://h/a/*b.gif"},
  };
  for (const auto& [url, pattern] : cases) EXPECT_EQ(TFilterPattern::Propose(url), pattern) << url;
}

}  // namespace
