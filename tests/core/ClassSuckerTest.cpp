/*
 * Exercises TSucker, the core object: reading, defaulting, saving and recovering the options file,
 * the log, the download list, the delete spool, sounds, the relaunch marker and the count of files
 * still to fetch. Most tests use a fixture that places a TSucker in a temporary home with a plain
 * main loop. They write options.xml there, load it, and then check the loaded fields or read back
 * morvex.log or a saved file. Work handed to the loop only happens while a test pumps it. Tests
 * that need separate states build their own TSucker per case, in a fresh home with its own loop.
 */
#include "core/ClassSucker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "core/XuXml.h"
#include "engine/ClassDownload.h"
#include "engine/FavoritePasswords.h"
#include "platform/PlainMainLoop.h"
#include "project/ClassPWeb.h"
#include "support/TempDir.h"

namespace {

// Fixture with a fresh home directory and a TSucker bound to it. Members are built in declaration
// order, so home and loop exist before the sucker that refers to them and outlive it.
class SuckerTest : public ::testing::Test {
 protected:
  // Lets a test feed any options file, whole or broken, through the same path a real start takes.
  void Load(const std::string& text) {
    WriteFileText(home.file("options.xml"), text);
    sucker.LoadOptions(home.file("options.xml"));
  }
  // Reads the whole log again on each call, so a check sees every line written so far.
  std::string Log() const { return ReadFileText(home.file("morvex.log")); }
  // The names of the root's children in the saved file, in order.
  std::vector<std::string> SavedNames() {
    // Saves to a separate file so that options.xml stays as loaded, then reads the element names
    // back through the XML reader.
    sucker.SaveOptions(home.file("saved.xml"), false);
    TXuXml doc;
    doc.LoadFromFile(home.file("saved.xml"));
    std::vector<std::string> names;
    for (int i = 0; i < doc.Root().Elems().Count(); ++i) {
      names.push_back(doc.Root().Elems().Item(i).Name);
    }
    return names;
  }

  TempDir home;
  platform::PlainMainLoop loop;
  TSucker sucker{home.path(), loop, nullptr};
};

// Up to 1024 bytes print in B, up to 1024 KB in KB with one decimal, up to 1024 MB in MB, and
// above that in GB with three decimals. There is no larger unit, so 1LL << 50 prints as
// 1048576.000 GB. Zero gives an empty string, which FormatSizeOrZero replaces with 0 k.
TEST(FormatSize, Table) {
  struct Case {
    int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, ""},
      {1, "1 B"},
      {1024, "1024 B"},
      {1025, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048576, "1024.0 KB"},
      {1048577, "1.0 MB"},
      {1LL << 30, "1024.0 MB"},
      {(1LL << 30) + 1, "1.000 GB"},
      {5LL << 30, "5.000 GB"},
      {1LL << 50, "1048576.000 GB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TSucker::FormatSize(c.bytes), c.text) << c.bytes;
  }
  EXPECT_EQ(TSucker::FormatSizeOrZero(0), "0 k");
  EXPECT_EQ(TSucker::FormatSizeOrZero(1025), "1.0 KB");
}

// Ids run from 1 to INT_MAX and then wrap back to 1, never reaching zero or a negative value.
TEST_F(SuckerTest, NextIdRestartsAtOneAfterTheLargestValue) {
  EXPECT_EQ(sucker.NextId(), 1);
  EXPECT_EQ(sucker.NextId(), 2);
  int last = 0;
  // The counter is int64_t so that it can reach INT_MAX without overflowing the loop condition.
  for (int64_t i = 3; i <= INT_MAX; ++i) last = sucker.NextId();
  EXPECT_EQ(last, INT_MAX);
  EXPECT_EQ(sucker.NextId(), 1);
}

// An empty root must give every documented default, and a save must still write every key in its
// fixed order.
TEST_F(SuckerTest, EmptyRootGivesEveryDefaultAndSavesEveryKeyInOrder) {
  Load("<?xml version=\"1.0\"?>\r\n<Options/>\r\n");
  const TSOptions& o = sucker.Options;
  EXPECT_EQ(o.MaxWebFiles, 3);
  EXPECT_EQ(o.HttpMinSplit, 200000);
  EXPECT_TRUE(o.DownloadHide);
  EXPECT_FALSE(o.DetailLog);
  EXPECT_EQ(o.LogMaxSize, 10485760);
  EXPECT_EQ(o.UserAgent, "Morvex");
  EXPECT_EQ(o.MonitorExt,
            ".zip,.exe,.rar,.ace,.tar,.tar.gz,.tgz,.tar.xz,.xz,.bz2,.zst,.7z,.deb,.rpm,.iso,.img,"
            ".AppImage,.flatpak,.run,.bin,.nzb,.mp4,.mkv");
  EXPECT_EQ(o.DropTop, -1);
  EXPECT_EQ(o.RemotePassword, "TurnOver");
  EXPECT_EQ(o.Language, "English");
  EXPECT_TRUE(o.ConfDown);
  EXPECT_FALSE(o.DownloadDir.empty());
  EXPECT_EQ(o.DownloadDir.back(), '/');

  std::vector<std::string> names = SavedNames();
  // Position of a name in the saved order; a missing name gives names.size(), which fails the
  // comparisons below.
  auto at = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  // The save order is fixed: MaxWebSpeed comes first, some keys stay next to each other, and the
  // list sections close the file in exactly this order.
  ASSERT_EQ(names.front(), "MaxWebSpeed");
  EXPECT_EQ(at("PopAccounts"), at("PopDelete") + 1);
  EXPECT_EQ(at("Columns"), at("NntpCycling") + 1);
  EXPECT_EQ(at("Statistics"), at("ConfDown") + 1);
  const std::vector<std::string> tail = {
      "Statistics",    "Projects",         "History",     "DownloadsWeb", "DownloadsFtp",
      "DownloadsNntp", "Proxies",          "FtpBrowser",  "HttpBrowser",  "Sounds",
      "NntpHosts",     "PopupUrls",        "PopupTitles", "Filters",      "HistoryCats",
      "PopSpamRules",  "PopCommandSenders"};
  ASSERT_GE(names.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(tail.size()), names.end()),
            tail);
  EXPECT_EQ(names.size(), 100u + tail.size());  // 98 scalar keys and the two inner sections
}

// What acts on the desktop without asking is off in a new file; a file that says otherwise keeps
// its word.
// The command line's --tries and --retry-wait: in force for the run, over a later load too,
// while the file keeps the user's values.
TEST_F(SuckerTest, RunValuesAreInForceButNeverSaved) {
  Load("<Options><RetryDownload>7</RetryDownload><ErrorWait>30</ErrorWait></Options>");
  // A second SetForRun on the same field replaces the first, so the run uses 3 while BuildOptions
  // still writes the file's 7.
  sucker.SetForRun(&TSOptions::RetryDownload, 2);
  sucker.SetForRun(&TSOptions::RetryDownload, 3);
  EXPECT_EQ(sucker.Options.RetryDownload, 3);
  const auto saved = [&](const char* key) {
    return sucker.BuildOptions(false)->Root().Elems().Find(key)->Value;
  };
  EXPECT_EQ(saved("RetryDownload"), "7");
  EXPECT_EQ(saved("ErrorWait"), "30");
  // Reloading changes what would be saved to 9, but the run value 3 stays in force.
  Load("<Options><RetryDownload>9</RetryDownload></Options>");
  EXPECT_EQ(sucker.Options.RetryDownload, 3);
  EXPECT_EQ(saved("RetryDownload"), "9");
}

TEST_F(SuckerTest, DesktopActionsOffByDefaultAndKeptFromAFile) {
  Load("<Options/>");
  const TSOptions& o = sucker.Options;
  EXPECT_FALSE(o.PopupExplorer);
  EXPECT_FALSE(o.PopupNetscape);
  EXPECT_FALSE(o.PopupOpera);
  EXPECT_FALSE(o.LaunchWindows);
  EXPECT_FALSE(o.DropVisible);
  // The file writes true as -1; a file that turns these actions on keeps them on, while the
  // new-file defaults above keep them off.
  Load(
      "<Options><MonitorExt>.zip</MonitorExt><LaunchWindows>-1</LaunchWindows>"
      "<PopupExplorer>-1</PopupExplorer><DropVisible>-1</DropVisible></Options>");
  EXPECT_EQ(o.MonitorExt, ".zip");
  EXPECT_TRUE(o.PopupExplorer);
  EXPECT_TRUE(o.LaunchWindows);
  EXPECT_TRUE(o.DropVisible);
}

// A value that is not a boolean, here yes, stops the reading of scalar keys at that point. Keys
// before it keep the file's values, keys after it keep a fresh object's zero, and the list
// sections are still read.
TEST_F(SuckerTest, BadBooleanEndsOnlyTheScalarGroup) {
  Load(
      "<Options Version=\"1.0\">\r\n"
      " <MaxWebFiles>7</MaxWebFiles>\r\n"
      " <UseRobin>yes</UseRobin>\r\n"
      " <HttpSplit>5</HttpSplit>\r\n"
      " <Language>French</Language>\r\n"
      " <Statistics Ads=\"4\" Popups=\"5\" Spams=\"6\"/>\r\n"
      " <Filters>\r\n  <Item Value=\"*ads*\"/>\r\n </Filters>\r\n"
      " <DownloadsWeb>\r\n  <Download Type=\"Http\" Status=\"3\">\r\n"
      "   <Url>http://127.0.0.1/x</Url>\r\n  </Download>\r\n </DownloadsWeb>\r\n"
      "</Options>\r\n");
  const TSOptions& o = sucker.Options;
  EXPECT_EQ(o.MaxWebFiles, 7);  // read before the bad boolean
  // The bad value itself is left false.
  EXPECT_FALSE(o.UseRobin);
  // Every later scalar keeps its pre-load zero, not its default.
  EXPECT_EQ(o.HttpSplit, 0);
  EXPECT_EQ(o.HttpMinSplit, 0);
  EXPECT_FALSE(o.DownloadHide);
  EXPECT_EQ(o.UserAgent, "");
  EXPECT_FALSE(o.ConfDown);
  EXPECT_EQ(o.LogMaxSize, 10485760);  // read on its own: the log stays bounded
  // The other groups still load.
  EXPECT_EQ(o.Language, "French");
  EXPECT_EQ(sucker.StatAds, 4);
  EXPECT_EQ(sucker.StatSpams, 6);
  // The Filters section loads even though the scalar group stopped early.
  ASSERT_EQ(sucker.Filters.Elems().Count(), 1);
  EXPECT_EQ(sucker.Filters.Elems().Item(0).Props().ReadString("Value", ""), "*ads*");
  std::string saved =
      (sucker.SaveOptions(home.file("saved.xml"), false), ReadFileText(home.file("saved.xml")));
  EXPECT_NE(saved.find("<Url>http://127.0.0.1/x</Url>"), std::string::npos);
}

// Each case reloads the same sucker from a file holding only its key. ThreadPriority 0 becomes 3,
// while 5 is kept. A non-numeric integer reads as -1, DownloadSize keeps values beyond 32 bits, a
// boolean accepts True, and LimitLog 77 reads as 0.
TEST_F(SuckerTest, SpecialScalars) {
  struct Case {
    const char* xml;
    std::function<void(const TSOptions&)> check;
  };
  const Case cases[] = {
      {"<ThreadPriority>0</ThreadPriority>",
       [](const TSOptions& o) { EXPECT_EQ(o.ThreadPriority, 3); }},
      {"<ThreadPriority>5</ThreadPriority>",
       [](const TSOptions& o) { EXPECT_EQ(o.ThreadPriority, 5); }},
      {"<MaxWebFiles>abc</MaxWebFiles>", [](const TSOptions& o) { EXPECT_EQ(o.MaxWebFiles, -1); }},
      {"<DownloadSize>9000000000</DownloadSize>",
       [](const TSOptions& o) { EXPECT_EQ(o.DownloadSize, 9000000000LL); }},
      {"<UseRobin>True</UseRobin>", [](const TSOptions& o) { EXPECT_TRUE(o.UseRobin); }},
      {"<LimitLog>77</LimitLog>", [](const TSOptions& o) { EXPECT_EQ(o.LimitLog, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    Load(std::string("<Options>\r\n ") + c.xml + "\r\n</Options>\r\n");
    c.check(sucker.Options);
  }
}

// The file holds only the scrambled form. Loading yields the clear password, and saving writes the
// same scrambled text back.
TEST_F(SuckerTest, RemotePasswordIsStoredScrambled) {
  Load("<Options>\r\n <RemotePassword>CjCjCj</RemotePassword>\r\n</Options>\r\n");
  EXPECT_EQ(sucker.Options.RemotePassword, "abc");
  sucker.SaveOptions(home.file("saved.xml"), false);
  EXPECT_NE(ReadFileText(home.file("saved.xml")).find("<RemotePassword>CjCjCj</RemotePassword>"),
            std::string::npos);
}

// A favourite's password kept in clear by an older file leaves the file at the first start.
TEST_F(SuckerTest, FavouritePasswordsInClearAreScrambledAtOnce) {
  Load(
      "<Options>\r\n <FtpBrowser><Favorites MaxId=\"2\">"
      "<Favorite Id=\"1\" Url=\"ftp://h/\" Name=\"H\" Username=\"u\" Password=\"s3cret/pw\"/>"
      "<Favorite Id=\"2\" Url=\"ftp://g/\" Name=\"G\"/>"
      "</Favorites></FtpBrowser>\r\n <HttpBrowser><Favorites MaxId=\"1\">"
      "<Favorite Id=\"1\" Url=\"http://h/\" Name=\"W\" Password=\"w3b-pass\"/>"
      "</Favorites></HttpBrowser>\r\n</Options>\r\n");
  // Loading alone rewrites options.xml, so neither the clear passwords nor any Password attribute
  // remain on disk.
  const std::string onDisk = ReadFileText(home.file("options.xml"));
  for (const char* clear : {"s3cret/pw", "w3b-pass", "Password="})
    EXPECT_EQ(onDisk.find(clear), std::string::npos) << clear << " in " << onDisk;
  const TXuXmlElem& ftp = *sucker.FtpBrowser.Elems().Find("Favorites");
  // favoritepasswords::Read still returns each password from the loaded element, and a favourite
  // that never had one gives nullopt.
  EXPECT_EQ(favoritepasswords::Read(ftp.Elems().Item(0).Props()), "s3cret/pw");
  EXPECT_EQ(ftp.Elems().Item(0).Props().ReadString("Username", ""), "u");
  EXPECT_EQ(favoritepasswords::Read(ftp.Elems().Item(1).Props()), std::nullopt);
  const TXuXmlElem& web = *sucker.HttpBrowser.Elems().Find("Favorites");
  EXPECT_EQ(favoritepasswords::Read(web.Elems().Item(0).Props()), "w3b-pass");
}

TEST_F(SuckerTest, HistoryIsNotKeptWhenSaveHistoryIsOff) {
  // With SaveHistory at 0, a save writes an empty History element and drops the loaded item.
  Load(
      "<Options>\r\n <SaveHistory>0</SaveHistory>\r\n"
      " <History>\r\n  <Item Url=\"http://127.0.0.1/a\"/>\r\n </History>\r\n</Options>\r\n");
  sucker.SaveOptions(home.file("saved.xml"), false);
  std::string saved = ReadFileText(home.file("saved.xml"));
  EXPECT_NE(saved.find("<History/>"), std::string::npos);
  EXPECT_EQ(saved.find("http://127.0.0.1/a"), std::string::npos);
}

// A file cut anywhere keeps every section read whole before the cut; only the section cut off
// and those after it take their defaults. The damaged file is copied aside, never over the copy
// of an earlier damage, and the user is told what was kept and where the copy is.
TEST(SuckerOptionsTest, DamagedFileKeepsEverySectionReadWhole) {
  TempDir home;
  const std::string whole =
      "<Options Version=\"1.0\">\r\n"
      " <MaxWebFiles>9</MaxWebFiles>\r\n"
      " <History>\r\n  <Item Filename=\"/f\" Date=\"2024-03-01 10:20:30\" "
      "Url=\"http://127.0.0.1/old.bin\"/>\r\n"
      " </History>\r\n"
      " <DownloadsWeb>\r\n  <Download Type=\"Http\" Status=\"3\">\r\n"
      "   <Url>http://127.0.0.1/a.bin</Url>\r\n  </Download>\r\n"
      "  <Download Type=\"Http\" Status=\"3\">\r\n"
      "   <Url>http://127.0.0.1/b.bin</Url>\r\n  </Download>\r\n </DownloadsWeb>\r\n"
      " <Filters>\r\n  <Item Value=\"*ads*\"/>\r\n </Filters>\r\n"
      "</Options>\r\n";
  // The ending marker, then the expected MaxWebFiles, History count and download count, and the
  // lists that the notice names as kept.
  struct Case {
    const char* cutAfter;  // the file ends just after this text
    int maxWebFiles;
    int history;
    int downloads;
    const char* kept;
  };
  // A cut inside Filters keeps History and DownloadsWeb but not Filters. A cut inside the second
  // download drops both downloads, because DownloadsWeb was not read whole. A cut in the scalars
  // leaves MaxWebFiles at its default 3 and keeps nothing, shown as -.
  const Case cases[] = {
      {"<Filters>\r\n  <Item Val", 9, 1, 2, "History, DownloadsWeb"},
      {"</Filters>", 9, 1, 2, "History, DownloadsWeb, Filters"},
      {"b.bin</Url>", 9, 1, 0, "History"},
      {"<DownloadsWeb>", 9, 1, 0, "History"},
      {"<MaxWebFiles>9", 3, 0, 0, "-"},
      {"<Opt", 3, 0, 0, "-"},
  };
  // Every case loads in the same home, so copies pile up: the first is options.xml.damaged, the
  // second options.xml.damaged.2, and so on. A new copy never overwrites an earlier one.
  int damage = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutAfter);
    // find gives the start of the marker, and adding its length ends the file just after it.
    const std::string cut = whole.substr(0, whole.find(c.cutAfter) + strlen(c.cutAfter));
    platform::PlainMainLoop caseLoop;
    // A new sucker per case, so that no state from an earlier case is counted.
    TSucker fresh(home.path(), caseLoop, nullptr);
    WriteFileText(home.file("options.xml"), cut);
    fresh.LoadOptions(home.file("options.xml"));
    EXPECT_EQ(fresh.Options.MaxWebFiles, c.maxWebFiles);
    EXPECT_EQ(fresh.History.Count(), c.history);
    int downloads = 0;
    fresh.ForEachDownload([&](TSDownload&) { ++downloads; });
    EXPECT_EQ(downloads, c.downloads);
    const std::string copy =
        home.file("options.xml.damaged") + (++damage == 1 ? "" : "." + std::to_string(damage));
    EXPECT_EQ(ReadFileText(copy), cut) << copy;
    const std::string notice = fresh.RecoveryNotice();
    EXPECT_NE(notice.find(std::string("these lists: ") + c.kept + "."), std::string::npos)
        << notice;
    EXPECT_NE(notice.find(copy), std::string::npos) << notice;
    EXPECT_NE(ReadFileText(home.file("morvex.log")).find("damaged file saved as " + copy),
              std::string::npos);
  }
  platform::PlainMainLoop loop;
  TSucker sucker(home.path(), loop, nullptr);
  WriteFileText(home.file("options.xml"), whole);
  sucker.LoadOptions(home.file("options.xml"));
  // A whole file gives no recovery notice, even with damaged copies already in the home.
  EXPECT_EQ(sucker.RecoveryNotice(), "");
}

TEST_F(SuckerTest, LogFollowsUseLogAndDetailLog) {
  Load("<Options/>");
  // Hints reach the log only when DetailLog is on, and an ordinary line ends with CR LF after the
  // closing bracket of its prefix.
  sucker.Hint("quiet");
  sucker.Log("normal line");
  EXPECT_EQ(Log().find("HINT quiet"), std::string::npos);
  EXPECT_NE(Log().find("] normal line\r\n"), std::string::npos);

  sucker.Options.DetailLog = true;
  sucker.Hint("loud");
  EXPECT_NE(Log().find("HINT loud"), std::string::npos);

  sucker.Options.UseLog = false;
  sucker.Log("not written");
  EXPECT_EQ(Log().find("not written"), std::string::npos);

  sucker.Options.UseLog = true;
  // With the log file read-only, the line is not written and the call returns normally.
  chmod(home.file("morvex.log").c_str(), 0444);
  sucker.Log("read-only");
  EXPECT_EQ(Log().find("read-only"), std::string::npos);
}

// Every URL that enters (typed, handed over, added remotely, found in a mail, taken from a
// project's queue) goes through AddDownload: one with a control character lists nothing, and
// the log line that says so cannot be split by it.
TEST_F(SuckerTest, AddDownloadRefusesControlCharacters) {
  Load("<Options/>");
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"http://127.0.0.1:1/x\r\nCookie: a=b",
       "Add Download refused http://127.0.0.1:1/x%0D%0ACookie: a=b: the URL holds a control "
       "character (%0D at position 21)"},
      {"ftp://127.0.0.1:1/a.txt\nDELE b", "ftp://127.0.0.1:1/a.txt%0ADELE b"},
      {"news://g\rPOST", "news://g%0DPOST"},
      {"http://127.0.0.1:1/\x7f", "http://127.0.0.1:1/%7F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sucker.AddDownload(c.url), nullptr) << c.url;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
  // Refused URLs add nothing to the list, so the pending count stays at zero.
  EXPECT_EQ(sucker.PendingCount(), 0);
  EXPECT_EQ(Log().find("\nCookie"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("\nDELE"), std::string::npos) << Log();
  // Blanks and line ends around a URL are no part of it.
  EXPECT_NE(sucker.AddDownload(" http://127.0.0.1:1/a.zip\r\n"), nullptr);
}

TEST_F(SuckerTest, LogFromAnotherThreadGoesThroughTheMainLoop) {
  Load("<Options/>");
  std::atomic<bool> done{false};
  // Log is called off the main thread; the line is in the file only after the test has pumped the
  // loop.
  std::thread worker([&] {
    sucker.Log("from a worker");
    done = true;
  });
  EXPECT_TRUE(loop.pumpUntil([&] { return done.load(); }, std::chrono::seconds(10)));
  worker.join();
  EXPECT_NE(Log().find("from a worker"), std::string::npos);
}

TEST_F(SuckerTest, SoundsPlayThroughTheDesktopOrAreLogged) {
  Load(
      "<Options>\r\n <Sounds>\r\n  <DownComplete>done.wav</DownComplete>\r\n"
      "  <DownFailed>/usr/share/sounds/failed.wav</DownFailed>\r\n  <DownAdded/>\r\n"
      " </Sounds>\r\n</Options>\r\n");
  // Without a PlaySoundFile output the event is only logged, with its relative file taken inside
  // the home.
  sucker.PlaySound("DownComplete");
  EXPECT_NE(Log().find("Sound DownComplete: " + home.file("done.wav")), std::string::npos);

  std::vector<std::string> played;
  sucker.Outputs.PlaySoundFile = [&](const std::string& path) { played.push_back(path); };
  for (const char* event : {"DownComplete", "DownFailed", "DownAdded", "PopupKilled"}) {
    sucker.PlaySound(event);
  }
  // A relative path is taken in the home; an empty or missing one plays nothing.
  EXPECT_EQ(played,
            (std::vector<std::string>{home.file("done.wav"), "/usr/share/sounds/failed.wav"}));
  // NoSound silences even an event that has a file.
  sucker.Options.NoSound = true;
  sucker.PlaySound("DownComplete");
  EXPECT_EQ(played.size(), 2u);
}

TEST_F(SuckerTest, RelaunchIsTheMarkerFile) {
  // The relaunch flag is the relaunch.dat marker in the home. Setting it twice leaves one empty
  // file, and clearing it removes the flag.
  EXPECT_FALSE(sucker.Relaunch());
  sucker.SetRelaunch(true);
  sucker.SetRelaunch(true);
  EXPECT_TRUE(sucker.Relaunch());
  EXPECT_EQ(ReadFileText(home.file("relaunch.dat")), "");
  sucker.SetRelaunch(false);
  EXPECT_FALSE(sucker.Relaunch());
}

// A spooled object that counts its own destruction, so the test can see when the spool frees it.
struct Spooled : TSObject {
  explicit Spooled(int& released) : released_(released) {}
  ~Spooled() override { ++released_; }
  // Refers to the test's counter, which must outlive every spooled object.
  int& released_;
};

TEST_F(SuckerTest, DeleteSpoolIsCleanedWhenIdle) {
  // DetailLog is on so that the spool's cleaning steps reach the log.
  Load("<Options>\r\n <DetailLog>-1</DetailLog>\r\n</Options>\r\n");
  int released = 0;
  sucker.AddToDeleteSpool(std::make_unique<Spooled>(released));
  sucker.AddToDeleteSpool(std::make_unique<Spooled>(released));
  // Adding to the spool frees nothing by itself; the objects go only when the loop runs.
  EXPECT_EQ(released, 0);
  // Posts an empty task so that the loop has work and then reaches the point where it cleans the
  // spool.
  loop.post([] {});
  EXPECT_TRUE(loop.pumpUntil([&] { return released == 2; }, std::chrono::seconds(10)));
  const std::string log = Log();
  const auto start = log.find("Cleaning delete spool\r\n");
  ASSERT_NE(start, std::string::npos);
  // Each freed object is logged under its demangled type name, including the anonymous namespace.
  EXPECT_NE(log.find("Freeing (anonymous namespace)::Spooled", start), std::string::npos);
  EXPECT_NE(log.find("Cleaning delete spool End", start), std::string::npos);
}

TEST_F(SuckerTest, TransferredBytesCountTowardsDownloadSize) {
  Load("<Options>\r\n <DownloadSize>100</DownloadSize>\r\n</Options>\r\n");
  // The total passes 32 bits, and a negative amount is ignored: 100 plus 5000000000 gives
  // 5000000100, and -7 leaves it unchanged.
  sucker.AddTransferred(5000000000LL);
  sucker.AddTransferred(-7);
  EXPECT_EQ(sucker.Options.DownloadSize, 5000000100LL);
}

TEST_F(SuckerTest, ChangedOptionsReachTheSchedulersTheFolderAndTheFile) {
  Load("<Options>\r\n <MaxWebFiles>6</MaxWebFiles>\r\n</Options>\r\n");
  int told = 0;
  sucker.Hooks.OnOptionsChanged = [&] { ++told; };
  // ChangeOptions applies the edit and calls OnOptionsChanged once. It then pushes the new limits
  // to the web and FTP schedulers, adds a trailing slash to the download folder and creates it.
  sucker.ChangeOptions([&](TSOptions& o) {
    o.MaxWebFiles = 2;
    o.MaxFtpSpeed = 50;
    o.FtpSpeedLimit = true;
    o.DownloadDir = home.file("elsewhere");
  });
  EXPECT_EQ(told, 1);
  EXPECT_EQ(sucker.WebScheduler.MaxFiles, 2);
  EXPECT_TRUE(sucker.FtpScheduler.CapApplies());
  EXPECT_EQ(sucker.FtpScheduler.MaxSpeed, 50);
  EXPECT_EQ(sucker.Options.DownloadDir, home.file("elsewhere") + "/");
  EXPECT_TRUE(std::filesystem::is_directory(home.file("elsewhere")));
  // The file is written through the loop, so the test pumps until the new value appears.
  EXPECT_TRUE(loop.pumpUntil(
      [&] {
        return ReadFileText(home.file("options.xml")).find("<MaxWebFiles>2<") != std::string::npos;
      },
      std::chrono::seconds(10)));
}

TEST_F(SuckerTest, ShutdownSavesTheOptionsAndLogsTheEnd) {
  Load("<Options>\r\n <MaxWebFiles>6</MaxWebFiles>\r\n</Options>\r\n");
  int beforeSave = 0;
  // Shutdown calls OnBeforeSave exactly once before writing, so MainLeft 42 set in the hook is
  // found in the saved file.
  sucker.Hooks.OnBeforeSave = [&] {
    ++beforeSave;
    sucker.Options.MainLeft = 42;
  };
  sucker.Shutdown();
  EXPECT_EQ(beforeSave, 1);
  TXuXml doc;
  doc.LoadFromFile(home.file("options.xml"));
  EXPECT_EQ(doc.Root().Name, "Options");
  EXPECT_EQ(doc.Root().Props().ReadString("Version", ""), "1.0");
  EXPECT_EQ(doc.Root().Elems().ReadInt64("MaxWebFiles", 0), 6);
  EXPECT_EQ(doc.Root().Elems().ReadInt64("MainLeft", 0), 42);
  EXPECT_NE(Log().find("Application Closed"), std::string::npos);
  // Once shutting down, the hooks are quiet.
  int hints = 0;
  sucker.Hooks.OnHint = [&](const std::string&) { ++hints; };
  sucker.Hint("late");
  EXPECT_EQ(hints, 0);
}

// "Files: N", the tray hint and MinimizeDone: what is still to fetch. A project counts the files
// it has yet to fetch (its running records among them), a plain download counts once.
TEST_F(SuckerTest, PendingCountIsWhatProjectsAndPlainDownloadsStillFetch) {
  Load("<Options/>");
  struct Case {
    const char* name;
    // Each pair gives a project's TotalFiles and CurrentFiles; the files left are their
    // difference, and never fewer than zero.
    std::vector<std::pair<int32_t, int32_t>> projects;  // TotalFiles, CurrentFiles
    int projectRecords;                                 // listed for the first project
    int plain;
    int expected;
  };
  // Worked counts: (10,3) with two records and one plain download gives 7 plus 1, which is 8,
  // because the records are already among the 7. (2,5) gives 0, not -3. (4,1) and (6,6) with two
  // plain downloads give 3 plus 0 plus 2, which is 5.
  const Case cases[] = {
      {"plain downloads only", {}, 0, 3, 3},
      {"a project's running files are among its files to fetch", {{10, 3}}, 2, 1, 8},
      {"a project with more files done than counted", {{2, 5}}, 0, 0, 0},
      {"two projects, one with nothing left", {{4, 1}, {6, 6}}, 0, 2, 5},
  };
  int url = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseHome;
    platform::PlainMainLoop caseLoop;
    TSucker counted(caseHome.path(), caseLoop, nullptr);
    counted.SetBulkChange(true);  // nothing starts
    for (const auto& [total, current] : c.projects) {
      auto project = std::make_unique<TPWeb>(counted.NextId());
      project->TotalFiles = total;
      project->CurrentFiles = current;
      counted.AddProject(std::move(project));
    }
    for (int i = 0; i < c.projectRecords; ++i) {
      const std::string address = "http://127.0.0.1:1/p" + std::to_string(++url);
      // The address is listed tied to the first project, so it is counted only through that
      // project's files left.
      counted.AddDownload(address, "", true)->SetProject(&counted.Projects.Items(0));
    }
    for (int i = 0; i < c.plain; ++i) {
      ASSERT_NE(counted.AddDownload("http://127.0.0.1:1/d" + std::to_string(++url)), nullptr);
    }
    EXPECT_EQ(counted.PendingCount(), c.expected);
  }
}

// A plain download that ends minimises the window only once no project has files left.
TEST_F(SuckerTest, MinimizeDoneWaitsForTheFilesOfProjects) {
  Load("<Options>\r\n <MinimizeDone>-1</MinimizeDone>\r\n</Options>\r\n");
  int minimized = 0;
  sucker.Outputs.Minimize = [&] { ++minimized; };
  // Bulk change keeps the added downloads from starting, so only SetStatus ends them.
  sucker.SetBulkChange(true);
  auto owned = std::make_unique<TPWeb>(sucker.NextId());
  owned->TotalFiles = 3;
  owned->CurrentFiles = 1;
  TSProject& project = sucker.AddProject(std::move(owned));
  // The project still has two files left, so ending this plain download does not minimise.
  sucker.AddDownload("http://127.0.0.1:1/first")->SetStatus(dsCancelled);
  EXPECT_EQ(minimized, 0);
  // With CurrentFiles equal to TotalFiles the project has nothing left, so the next ending
  // minimises once.
  project.CurrentFiles = 3;
  sucker.AddDownload("http://127.0.0.1:1/second")->SetStatus(dsCancelled);
  EXPECT_EQ(minimized, 1);
}

}  // namespace
