/*
 * Exercises the web project class TPWeb: its size, date and format filters, progress and start
 * budget, link judging and queuing, queue building from start points and history, folder tracking
 * and cleanup, local file names, saving and reopening project files, the options list of projects,
 * and the end-of-project boxes. Most tests build their own TPWeb. Tests that need the running
 * application add the project to the fixture's sucker instead. Results are checked against the
 * queue, the filesystem under home.file(...), the log or the saved XML text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/DateTime.h"
#include "core/XuXml.h"
#include "project/ClassHEmail.h"
#include "project/ClassPWeb.h"
#include "project/CommaText.h"
#include "project/ProjectFile.h"
#include "support/ProjectSite.h"
#include "support/SuckerFixture.h"

namespace {

// Every test runs in SuckerFixture, whose home and sucker members give the temporary files and the
// object that projects, downloads and options belong to.
class ProjectTest : public SuckerFixture {};

// Checks the size and date filters: both limits are exclusive, and unknown values get through.
TEST_F(ProjectTest, SizeAndDateLimits) {
  TPWeb project(1);
  project.MinFileSize = 1024;
  project.MaxFileSize = 2048;
  struct SizeCase {
    int64_t size;
    bool accepted;
  };
  // With limits 1024 and 2048, a size equal to either bound is refused and 1025 or 2047 pass. A
  // size of 0 or -1 passes whatever the limits.
  for (const SizeCase& c : {SizeCase{1024, false}, SizeCase{1025, true}, SizeCase{0, true},
                            SizeCase{-1, true}, SizeCase{2047, true}, SizeCase{2048, false}}) {
    EXPECT_EQ(project.SizeAccepted(c.size), c.accepted) << c.size;
  }
  // Dates are day numbers with the time of day as the fraction, so day + 0.001 is just after the
  // minimum.
  const double day = EncodeDate(2024, 5, 1);
  project.MinDate = day;
  struct DateCase {
    double date;
    bool accepted;
  };
  // The minimum itself and earlier days are refused. A date of 0 passes, and so does 999.4 in
  // these cases, although it lies far below the minimum.
  for (const DateCase& c : {DateCase{day, false}, DateCase{day + 0.001, true},
                            DateCase{day - 1, false}, DateCase{0, true}, DateCase{999.4, true}}) {
    EXPECT_EQ(project.DateAccepted(c.date), c.accepted) << c.date;
  }
  // Adding MaxDate gives an exclusive upper bound: 9.9 days after the minimum passes, exactly 10
  // days after is refused.
  project.MaxDate = day + 10;
  EXPECT_TRUE(project.DateAccepted(day + 9.9));
  EXPECT_FALSE(project.DateAccepted(day + 10));
}

// Checks FormatAccepted against SaveFiles and the accept and deny lists, matched without regard to
// case.
TEST_F(ProjectTest, FormatLimits) {
  struct Case {
    bool saveFiles;
    std::vector<std::string> accept, deny;
    std::string extension;
    bool accepted;
  };
  // With SaveFiles on, an accept list of .ZIP still lets .HTML through, but a deny entry stops
  // .html. An empty accept list lets anything not denied through. With SaveFiles off, .zip is
  // refused even when accepted, while .php passes.
  const Case cases[] = {
      {true, {".ZIP"}, {}, ".zip", true},   {true, {".ZIP"}, {}, ".HTML", true},
      {true, {".ZIP"}, {}, ".exe", false},  {true, {".ZIP"}, {".HTML"}, ".html", false},
      {true, {}, {}, ".exe", true},         {true, {}, {".EXE"}, ".Exe", false},
      {false, {}, {}, ".zip", false},       {false, {}, {}, ".php", true},
      {false, {".ZIP"}, {}, ".zip", false},
  };
  // A fresh project per case, so lists set by one case never reach the next.
  for (const Case& c : cases) {
    TPWeb project(1);
    project.SaveFiles = c.saveFiles;
    project.AcceptFormats = c.accept;
    project.DenyFormats = c.deny;
    EXPECT_EQ(project.FormatAccepted(c.extension), c.accepted) << c.extension;
  }
}

// Checks the percentage Progress reports and how many downloads StartBudget lets start.
TEST_F(ProjectTest, ProgressAndStartBudget) {
  struct Case {
    int32_t maxFiles;
    int64_t maxSize;
    int32_t current, total;
    int64_t size;
    int progress;
  };
  // File progress is current over the smaller of MaxFiles and total: 8 of min(10,100) gives 80, 1
  // of min(4,2) gives 50, and 0/0 gives 0. With MaxSize set, 995 of 1000 bytes shows 100, and 2000
  // of 1000 is held at 100.
  const Case progress[] = {{0, 0, 0, 0, 0, 0},           {0, 0, 3, 4, 0, 75},
                           {10, 0, 8, 100, 0, 80},       {0, 1000, 1, 10, 995, 100},
                           {0, 1000, 1, 100, 2000, 100}, {4, 0, 1, 2, 0, 50}};
  for (const Case& c : progress) {
    TPWeb project(1);
    project.MaxFiles = c.maxFiles;
    project.MaxSize = c.maxSize;
    project.CurrentFiles = c.current;
    project.TotalFiles = c.total;
    project.CurrentSize = c.size;
    EXPECT_EQ(project.Progress(), c.progress) << c.current << "/" << c.total;
  }
  struct Budget {
    int32_t maxFiles, current;
    int free, pending, budget;
  };
  // The cases fit min(free, MaxFiles - current - pending), floored at 0. For example 3 - 0 - 2 = 1
  // and 3 - 1 - 2 = 0, while 5 files done against a cap of 3 gives 0, not a negative count. With
  // MaxFiles 0 the pending count is ignored and only the free slots count, and -1 free slots gives
  // 0.
  const Budget budgets[] = {{10, 8, 3, 0, 2}, {10, 5, 4, 0, 4}, {0, 50, 4, 9, 4}, {3, 0, 5, 0, 3},
                            {3, 0, 5, 2, 1},  {3, 1, 5, 2, 0},  {3, 5, 5, 0, 0},  {0, 0, -1, 0, 0}};
  for (const Budget& b : budgets) {
    TPWeb project(1);
    project.MaxFiles = b.maxFiles;
    project.CurrentFiles = b.current;
    EXPECT_EQ(project.StartBudget(b.free, b.pending), b.budget)
        << b.maxFiles << " " << b.current << " " << b.free << " " << b.pending;
  }
}

// Feeds link texts from one saved page through ProcessLink and checks the verdict and what each
// queued item carries.
TEST_F(ProjectTest, ProcessLinkJudgesAndQueues) {
  TPWeb project(1);
  TWStartPoint& start = project.StartPoints.AddWeb();
  start.Address = "http://www.site.example/docs/index.html";
  start.LevelOut = 0;
  start.LevelIn = 1;
  project.DenyFormats = {".EXE"};
  // ProcessLink takes this links collector explicitly. The Known verdicts below come for URLs an
  // earlier case has already queued.
  TSHLinks& links = project.AddHandler<TSHLinks>();

  TLinkSource page;
  page.PageUrl = "http://www.site.example/docs/index.html";
  page.BaseUrl = "http://www.site.example/docs/";
  page.LocalName = "/save/www.site.example/docs/index.html";
  // First the in depth, then the out depth of the page: here both are zero, as for the start page
  // itself.
  page.Levels = {0, 0};
  page.StartPoint = start.Id;
  page.UrlToFile = [](const std::string& url) { return "/save/" + url.substr(url.find("//") + 2); };

  struct Case {
    std::string text;
    TLinkVerdict verdict;
    std::string queued;
  };
  // Relative texts resolve against BaseUrl. A fragment is dropped, so a.html#part is a.html again.
  // The host compares without case but the path with case, so A.html is new. Bare fragments and
  // texts like text/html are ignored. A denied extension, an off-site page with LevelOut 0, and
  // mailto are refused. An off-site image is still queued.
  const Case cases[] = {
      {"a.html", TLinkVerdict::Queued, "http://www.site.example/docs/a.html"},
      {"a.html#part", TLinkVerdict::Known, ""},
      {"http://WWW.SITE.EXAMPLE/docs/a.html", TLinkVerdict::Known, ""},
      {"A.html", TLinkVerdict::Queued, "http://www.site.example/docs/A.html"},
      {"#top", TLinkVerdict::Ignored, ""},
      {"text/html", TLinkVerdict::Ignored, ""},
      {"setup.exe", TLinkVerdict::Refused, ""},
      {"http://other.example/x.html", TLinkVerdict::Refused, ""},
      {"http://other.example/logo.gif", TLinkVerdict::Queued, "http://other.example/logo.gif"},
      {"mailto:me@site.example", TLinkVerdict::Refused, ""},
      {"c.html", TLinkVerdict::Queued, "http://www.site.example/docs/c.html"},
  };
  int queued = 0;
  for (const Case& c : cases) {
    TLinkVerdict verdict = project.ProcessLink(links, page, c.text);
    EXPECT_EQ(static_cast<int>(verdict), static_cast<int>(c.verdict)) << c.text;
    if (verdict != TLinkVerdict::Queued) continue;
    ++queued;
    // Each Queued verdict adds exactly one item, in the order the links were processed.
    ASSERT_EQ(project.Queue.Count(), queued);
    const TSQueueItem& item = project.Queue.Items(queued - 1);
    EXPECT_EQ(item.Url(), c.queued);
    EXPECT_EQ(item.Referer, page.PageUrl);
    EXPECT_EQ(item.StartPoint, start.Id);
  }
  // TotalFiles counts every item queued, so progress has a total to work from.
  EXPECT_EQ(project.TotalFiles, queued);
  // The same-site a.html gets in depth 1, one more than its page. The off-site logo.gif (item 2)
  // gets out depth 1 instead.
  EXPECT_EQ(project.Queue.Items(0).LevelIn, 1);
  EXPECT_EQ(project.Queue.Items(2).LevelOut, 1);

  // One step further in than LevelIn allows; an image there is still taken.
  TLinkSource deeper = page;
  deeper.Levels = {1, 0};
  // From a page already at LevelIn, a further page is refused, while the image beside it is
  // queued.
  EXPECT_EQ(project.ProcessLink(links, deeper, "sub/b.html"), TLinkVerdict::Refused);
  EXPECT_EQ(project.ProcessLink(links, deeper, "sub/b.png"), TLinkVerdict::Queued);
  // A page not saved, or of an unknown start point, gives nothing.
  TLinkSource unsaved = page;
  unsaved.LocalName.clear();
  // A page with no local name yields Ignored even for a link that would otherwise be queued.
  EXPECT_EQ(project.ProcessLink(links, unsaved, "z.html"), TLinkVerdict::Ignored);
  TLinkSource orphan = page;
  orphan.StartPoint = "no such";
  // A start point id that matches none gives Refused rather than Ignored.
  EXPECT_EQ(project.ProcessLink(links, orphan, "z.html"), TLinkVerdict::Refused);
}

// Checks that PrepareQueue queues each new start point once, and only while the project is active.
TEST_F(ProjectTest, PrepareQueueTakesNewStartPointsOnce) {
  TPWeb project(1);
  TWStartPoint& start = project.StartPoints.AddWeb();
  start.Address = "http://127.0.0.1/";
  TWStartPoint& same = project.StartPoints.AddWeb();
  // Differs from the first address only by the case of the scheme and a missing trailing slash. It
  // is expected to be taken as the same start point and not queued twice.
  same.Address = "HTTP://127.0.0.1";
  project.AddHandler<TSHLinks>();
  project.Status = psPaused;
  // While paused, PrepareQueue returns false and leaves the start point new, so it is taken on a
  // later call.
  EXPECT_FALSE(project.PrepareQueue());
  EXPECT_EQ(project.Queue.Count(), 0);
  EXPECT_EQ(start.Status, kStartPointNew);
  project.Status = psActive;
  EXPECT_TRUE(project.PrepareQueue());
  // Only the first address is queued. Both start points end up processed.
  ASSERT_EQ(project.Queue.Count(), 1);
  EXPECT_EQ(project.Queue.Items(0).Url(), "http://127.0.0.1/");
  EXPECT_EQ(project.Queue.Items(0).StartPoint, start.Id);
  EXPECT_EQ(project.TotalFiles, 1);
  EXPECT_EQ(start.Status, kStartPointProcessed);
  EXPECT_EQ(same.Status, kStartPointProcessed);
  // A second call finds no new start point and queues nothing more.
  EXPECT_TRUE(project.PrepareQueue());
  EXPECT_EQ(project.Queue.Count(), 1);

  // With no links collector the start point is still marked processed, but nothing is queued.
  TPWeb collectorless(2);
  collectorless.StartPoints.AddWeb().Address = "http://127.0.0.1/";
  EXPECT_TRUE(collectorless.PrepareQueue());
  EXPECT_EQ(collectorless.Queue.Count(), 0);
  EXPECT_EQ(collectorless.StartPoints.Items(0).Status, kStartPointProcessed);
}

// Checks that each restart mode replaces the queue with a list drawn from the history, in history
// order.
TEST_F(ProjectTest, RestartModesRebuildTheQueueFromTheHistory) {
  struct Case {
    TRestartMode mode;
    std::vector<std::string> queued;
  };
  // RetryBroken takes only the status-6 entries. SearchUpdates also takes status 4 and the
  // status-5 entry whose copy is on disk under its URL's own name. The 5 with no file and the 5
  // saved under another name are left out.
  const Case cases[] = {
      {TRestartMode::RetryBroken, {"http://h/6a", "http://h/6b"}},
      {TRestartMode::SearchUpdates, {"http://h/4", "http://h/6a", "http://h/5kept", "http://h/6b"}},
  };
  // Earlier versions stored a file an update found unchanged as cancelled (5kept): its copy is
  // still there under its URL's name. A file a limit refused is gone or renamed.
  struct Entry {
    std::string url;
    uint8_t status;
    std::string file;  // empty: the URL's own name, not on the disk
  };
  const Entry entries[] = {
      {"http://h/4", 4, ""},
      {"http://h/6a", 6, ""},
      {"http://h/5", 5, ""},
      {"http://h/5kept", 5, "h/5kept"},
      {"http://h/5refused", 5, "h/5refused.incomplete"},
      {"http://h/6b", 6, ""},
  };
  for (const Case& c : cases) {
    TPWeb project(1);
    project.SavePath = home.file("save");
    TWStartPoint& start = project.StartPoints.AddWeb();
    start.Status = kStartPointProcessed;
    // This item must be gone afterwards: a restart rebuilds the queue rather than appending to it.
    project.Queue.Add("http://h/old");
    project.CurrentFiles = 7;
    project.RestartMode = c.mode;
    for (const Entry& e : entries) {
      TSHistoryItem& entry = project.History.Add();
      entry.Url = e.url;
      entry.Status = e.status;
      entry.Referer = "http://h/";
      entry.LevelIn = 2;
      entry.Date = EncodeDate(2024, 1, 1);
      // An entry without a file gets its URL's local name, but no file is written there, so it has
      // no copy on disk.
      entry.Filename = e.file.empty() ? project.LocalNameFor(e.url) : home.file("save/" + e.file);
      if (!e.file.empty()) {
        std::filesystem::create_directories(home.file("save/h"));
        WriteFileText(entry.Filename, "copy");
      }
    }
    ASSERT_TRUE(project.PrepareQueue());
    std::vector<std::string> queued;
    for (int i = 0; i < project.Queue.Count(); ++i) {
      const TSQueueItem& item = project.Queue.Items(i);
      queued.push_back(item.Url());
      EXPECT_EQ(item.StartPoint, start.Id);
      EXPECT_EQ(item.Referer, "http://h/");
      EXPECT_EQ(item.LevelIn, 2);
      // Only a file that came has a copy to compare with the server's.
      const bool copy = item.Url() == "http://h/4" || item.Url() == "http://h/5kept";
      // MinDate carries the history date only where a copy exists, and stays 0 otherwise.
      EXPECT_EQ(item.MinDate, copy ? EncodeDate(2024, 1, 1) : 0) << item.Url();
    }
    EXPECT_EQ(queued, c.queued);
    EXPECT_EQ(project.TotalFiles, static_cast<int>(c.queued.size()));
    // The restart resets the done count and clears RestartMode, so the next PrepareQueue does not
    // rebuild again.
    EXPECT_EQ(project.CurrentFiles, 0);
    EXPECT_EQ(project.RestartMode, TRestartMode::None);
  }
}

// Folders the project made go once they hold no file; the user's own folders stay, empty or not.
TEST_F(ProjectTest, RemoveEmptyDirsRemovesOnlyTheFoldersTheProjectMade) {
  namespace fs = std::filesystem;
  // mine and a/old are made directly by the test, so the project never recorded them.
  const fs::path root = home.file("save");
  fs::create_directories(root / "mine");
  fs::create_directories(root / "a/old");
  TPWeb project(1);
  for (const char* dir : {"a/b/c", "a/d", "e", "f/g/"})
    ASSERT_TRUE(project.MakeDirectory((root / dir).string())) << dir;
  WriteFileText((root / "a/d/file").string(), "x");
  // The root may be given with or without a trailing slash.
  project.RemoveEmptyDirs(root.string() + "/");
  // a/b goes together with its empty child c. e and f go too. a/d stays because it holds a file.
  EXPECT_FALSE(fs::exists(root / "a/b"));
  EXPECT_FALSE(fs::exists(root / "e"));
  EXPECT_FALSE(fs::exists(root / "f"));
  EXPECT_TRUE(fs::exists(root / "a/d/file"));
  EXPECT_TRUE(fs::exists(root / "mine"));
  EXPECT_TRUE(fs::exists(root / "a/old"));
  fs::remove(root / "a/d/file");
  // With its file removed, a/d now goes. The root stays because the test, not the project, made
  // it.
  project.RemoveEmptyDirs(root.string());
  EXPECT_FALSE(fs::exists(root / "a/d"));
  EXPECT_TRUE(fs::exists(root / "a/old"));
  EXPECT_TRUE(fs::exists(root / "mine"));
  EXPECT_TRUE(fs::exists(root));
  // A save folder the project made goes too.
  TPWeb fresh(2);
  ASSERT_TRUE(fresh.MakeDirectory(home.file("new/site/x")));
  fresh.RemoveEmptyDirs(home.file("new/site"));
  EXPECT_FALSE(fs::exists(home.file("new/site")));
  // A path that never existed is only passed through. Nothing is asserted, beyond the call
  // returning.
  fresh.RemoveEmptyDirs(home.file("never there"));
}

// A project remembers the folders it made: one the user removed since is made again.
TEST_F(ProjectTest, AFolderRemovedMidRunIsMadeAgain) {
  TPWeb project(1);
  const std::string root = home.file("site");
  const std::string dir = root + "/sub/";
  // Creates site and site/sub, both recorded by the project.
  ASSERT_TRUE(project.MakeDirectory(dir));
  std::filesystem::remove_all(root);
  TSDownload& record = *sucker->AddDownload("http://127.0.0.1:1/sub/a.bin");
  record.Project = &project;
  record.Filename = dir + "a.bin";
  // OpenOutput makes the part file. It succeeds although the whole tree was deleted, which shows
  // the recorded folders are made again.
  record.OpenOutput();
  EXPECT_TRUE(std::filesystem::is_regular_file(record.PartPath()));
  // Cleared so the download held by sucker no longer points at the local project once it is
  // destroyed.
  record.Project = nullptr;
}

// Checks how LocalNameFor maps URLs under SavePath.
TEST_F(ProjectTest, LocalNames) {
  TPWeb project(1);
  project.SavePath = "/save";
  struct Case {
    std::string url;
    std::string local;
  };
  // A port becomes _port on the host folder. A URL ending in a folder, or with no path, gets
  // index.html. Each query gives a distinct name between the stem and the extension. Leading ..
  // segments cannot climb above the host folder. Percent escapes are kept as written.
  const Case cases[] = {
      {"http://a.example/dir/page.html", "/save/a.example/dir/page.html"},
      {"http://a.example:8080/dir/", "/save/a.example_8080/dir/index.html"},
      {"http://a.example", "/save/a.example/index.html"},
      // Each query its own file, named as a plain download would be.
      {"http://a.example/run.php?x=1", "/save/a.example/run-9c7b5e6befb18a58c1a371dc5cfb6474.php"},
      {"http://a.example/run.php?x=2", "/save/a.example/run-0b5e71a4b354bfa5109634011fbd5173.php"},
      {"http://a.example/../../etc/passwd", "/save/a.example/etc/passwd"},
      {"http://a.example/my%20file.txt", "/save/a.example/my%20file.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(project.LocalNameFor(c.url), c.local) << c.url;
}

// Saves a project with most settings changed and checks what a reopened copy holds and what the
// file text and mode are.
TEST_F(ProjectTest, FileRoundTrip) {
  TPWeb project(1);
  project.Name = "Site & more";
  project.MaxFiles = 3;
  // Both values exceed 32 bits, so the round trip shows the sizes are stored at full width.
  project.MaxSize = 5'000'000'000;
  project.CurrentSize = 4'000'000'000;
  project.SavePath = home.file("site");
  project.AcceptFormats = {".ZIP", ".A B"};
  project.Status = psCancelled;
  project.SaveFiles = false;
  project.MinDate = EncodeDate(2020, 1, 2) + 0.5;
  project.Cookies = {"a=1; path=/", "b=\"2\""};
  TWStartPoint& start = project.StartPoints.AddWeb();
  start.Address = "http://127.0.0.1/";
  start.Status = kStartPointProcessed;
  project.Queue.Add("http://127.0.0.1/q.html");
  project.StartPoints.AddWeb().Address = "http://127.0.0.2/";
  TSDownload& waiting = project.Downloads.AddUrl("http://127.0.0.2/w.zip");
  waiting.StartPoint = project.StartPoints.Items(1).Id;
  // This download names a start point that does not exist. After reading, it is attached to the
  // first start point (Items(0)).
  project.Downloads.AddUrl("http://127.0.0.1/orphan.zip").StartPoint = "gone";
  project.AddHandler<TSHLinks>().Add("http://127.0.0.1/");
  project.AddHandler<TSHEmail>().AddFound("a@b.example", "http://127.0.0.1/");
  TSHistoryItem& entry = project.History.Add();
  entry.Url = "http://127.0.0.1/done.html";
  const std::string path = home.file("site.mpf");
  project.SaveToFile(path);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // Without a password the file is written readable by all (0644). Once a password is set, it is
  // written owner-only (0600).
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  project.Password = "secret";
  project.SaveToFile(path);
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::string reason;
  std::unique_ptr<TSProject> read = OpenProjectFile(path, 2, reason);
  ASSERT_TRUE(read) << reason;
  auto& web = dynamic_cast<TPWeb&>(*read);
  EXPECT_EQ(web.Name, project.Name);
  EXPECT_EQ(web.MaxFiles, 3);
  EXPECT_EQ(web.MaxSize, 5'000'000'000);
  EXPECT_EQ(web.CurrentSize, 4'000'000'000);
  EXPECT_EQ(web.AcceptFormats, project.AcceptFormats);
  // A project saved as cancelled opens as available.
  EXPECT_EQ(web.Status, psAvailable);
  EXPECT_FALSE(web.SaveFiles);
  EXPECT_DOUBLE_EQ(web.MinDate, project.MinDate);
  // MaxDate was never set. It reads back as 0, and the text below shows 0 written as 1899-12-30
  // 00:00:00.
  EXPECT_EQ(web.MaxDate, 0);
  EXPECT_EQ(web.Password, "secret");
  EXPECT_EQ(web.Cookies, project.Cookies);
  EXPECT_EQ(web.FileName, path);
  ASSERT_EQ(web.StartPoints.Count(), 2);
  EXPECT_EQ(web.StartPoints.Items(0).Status, kStartPointProcessed);
  ASSERT_EQ(web.Downloads.Count(), 2);
  EXPECT_EQ(web.Downloads.Item(0).Url, "http://127.0.0.2/w.zip");
  EXPECT_EQ(web.Downloads.Item(0).StartPoint, web.StartPoints.Items(1).Id);
  EXPECT_EQ(web.Downloads.Item(1).StartPoint, web.StartPoints.Items(0).Id);
  ASSERT_EQ(web.Queue.Count(), 1);
  ASSERT_EQ(web.History.Count(), 1);
  EXPECT_EQ(web.History.Items(0).Url, "http://127.0.0.1/done.html");
  ASSERT_NE(web.FindHandler<TSHLinks>(), nullptr);
  EXPECT_TRUE(web.FindHandler<TSHLinks>()->Contains("http://127.0.0.1/"));
  ASSERT_NE(web.FindHandler<TSHEmail>(), nullptr);
  EXPECT_EQ(web.FindHandler<TSHEmail>()->Count(), 1);
  // The half day added to MinDate is written as 12:00:00, so the time of day survives in the file.
  EXPECT_NE(ReadFileText(path).find("<MinDate>2020-01-02 12:00:00</MinDate>"), std::string::npos);
  EXPECT_NE(ReadFileText(path).find("<MaxDate>1899-12-30 00:00:00</MaxDate>"), std::string::npos);
}

// Each broken project file must be refused, with a one-line reason that names both the file and
// the cause. The file is left untouched.
TEST_F(ProjectTest, UnopenableFilesAreRefusedWithTheReason) {
  // The smallest text that opens. Each case below differs from it by one fragment.
  const std::string good =
      "<Project Type=\"Web\"><MinDate>1899-12-30 00:00:00</MinDate>"
      "<MaxDate>1899-12-30 00:00:00</MaxDate><SavePath>/tmp/x</SavePath><Status>1</Status>"
      "<SaveFiles>-1</SaveFiles><Downloads/><StartPoints/><Queue/><Handlers/></Project>";
  struct Case {
    std::string name;
    std::string text;  // empty: no file at all
    std::string reason;
  };
  // Both helpers copy good and change the first occurrence of the given fragment, so each case
  // breaks one thing only.
  auto without = [&good](const std::string& part) {
    std::string text = good;
    text.erase(text.find(part), part.size());
    return text;
  };
  auto replaced = [&good](const std::string& part, const std::string& by) {
    std::string text = good;
    text.replace(text.find(part), part.size(), by);
    return text;
  };
  const Case cases[] = {
      {"missing", "", "No such file"},
      {"not xml", "<Project Type=\"Web\"><Name>cut", "not a project file"},
      {"options", "<Options/>", "no Project element"},
      {"kind", replaced("Type=\"Web\"", "Type=\"Gopher\""), "type \"Gopher\""},
      {"handlers", without("<Handlers/>"), "no Handlers element"},
      {"queue", without("<Queue/>"), "no Queue element"},
      {"downloads", without("<Downloads/>"), "no Downloads element"},
      {"min date", replaced("<MinDate>1899-12-30 00:00:00</MinDate>", "<MinDate>soon</MinDate>"),
       "unreadable MinDate"},
      {"save files", without("<SaveFiles>-1</SaveFiles>"), "no SaveFiles element"},
      {"status", replaced("<Status>1</Status>", "<Status>x</Status>"), "unreadable Status"},
      {"email",
       replaced("<Handlers/>", "<Handlers><Emails><Email Value=\"a@b\"/></Emails></Handlers>"),
       "unreadable Emails handler"},
      {"mask",
       replaced("<StartPoints/>",
                "<StartPoints><StartPoint Type=\"Http\"><Address>http://a/</Address>"
                "<Status>1</Status><Id>1</Id><Mask Expert=\"-1\">(</Mask></StartPoint>"
                "</StartPoints>"),
       "missing closing parenthesis"},
  };
  const std::string header = "<?xml version=\"1.0\"?>\r\n";
  for (const Case& c : cases) {
    const std::string path = home.file(c.name + ".mpf");
    if (!c.text.empty()) WriteFileText(path, header + c.text);
    std::string reason;
    EXPECT_EQ(OpenProjectFile(path, 1, reason), nullptr) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_NE(reason.find(path), std::string::npos) << reason;
    // The reason must fit on one line, with no embedded newline.
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    if (!c.text.empty()) {
      // A failed open must not rewrite or truncate the file.
      EXPECT_EQ(ReadFileText(path), header + c.text) << c.name;
    }
  }
  const std::string path = home.file("good.mpf");
  WriteFileText(path, header + good);
  std::string reason;
  // The unaltered text must open, so each failure above comes from its single change.
  EXPECT_NE(OpenProjectFile(path, 1, reason), nullptr) << reason;
}

// Checks how a Projects list in the options is opened, logged and written back.
TEST_F(ProjectTest, OptionsListOpensProjectsAndDropsUnreadableOnes) {
  const std::string web = WebProjectFile("http://127.0.0.1:1/", home.file("save"));
  std::string unknown = web;
  // 10 is the length of Type="Web", so exactly that attribute is swapped.
  unknown.replace(unknown.find("Type=\"Web\""), 10, "Type=\"Gopher\"");
  // Saved while it ran: nothing runs when it opens.
  std::string active = web;
  // 18 is the length of <Status>1</Status>. Status 2 marks a project saved while it ran.
  active.replace(active.find("<Status>1</Status>"), 18, "<Status>2</Status>");
  WriteFileText(home.file("a.mpf"), active);
  WriteFileText(home.file("b.mpf"), unknown);
  WriteFileText(home.file("broken.mpf"), "<Project Type=\"Web\"/>");
  WriteFileText(home.file("c.mpf"), web);
  // No slot: a download that starts would make the project active whatever it was opened as.
  std::string list = "<MaxWebFiles>0</MaxWebFiles><Projects>";
  // missing has no file. It is dropped, and the test does not check the log for it.
  for (const char* name : {"a", "missing", "b", "broken", "c"}) {
    list += "<Project File=\"" + home.file(std::string(name) + ".mpf") + "\"/>";
  }
  LoadOptions(list + "</Projects>\r\n");
  // Only a and c open. a opens as available, not active.
  ASSERT_EQ(sucker->Projects.Count(), 2);
  EXPECT_EQ(sucker->Projects.Items(0).FileName, home.file("a.mpf"));
  EXPECT_EQ(sucker->Projects.Items(0).Status, psAvailable);
  EXPECT_EQ(sucker->Projects.Items(1).FileName, home.file("c.mpf"));
  EXPECT_NE(Log().find("broken.mpf"), std::string::npos);
  // An unknown type is logged with the file name and the type.
  EXPECT_NE(Log().find("b.mpf: projects of type \"Gopher\" cannot be run"), std::string::npos);
  // Loading the options again opens nothing twice.
  LoadOptions(list + "</Projects>\r\n");
  // A second load leaves the count at 2. Projects already open are not added again.
  EXPECT_EQ(sucker->Projects.Count(), 2);

  // Written back in their order; missing, broken and unknown ones gone.
  const std::unique_ptr<TXuXml> options = sucker->BuildOptions(false);
  const TXuXmlElem* saved = options->Root().Elems().Find("Projects");
  ASSERT_NE(saved, nullptr);
  std::vector<std::string> files;
  for (int i = 0; i < saved->Elems().Count(); ++i) {
    files.push_back(saved->Elems().Item(i).Props().ReadString("File", ""));
  }
  EXPECT_EQ(files, (std::vector<std::string>{home.file("a.mpf"), home.file("c.mpf")}));
}

// Checks the end-of-project dialog: when it appears, what its four boxes show, what each box does,
// and that it comes after empty folders are removed and before the project file is written.
TEST_F(ProjectTest, WebProjectEndOffersItsBoxesBeforeItsFileIsWritten) {
  struct Shown {
    std::string name;
    std::vector<std::string> captions;
    std::vector<bool> enabled, checked;
    bool emptyDirGone = false;
    bool fileWritten = false;
  };
  std::vector<Shown> shown;
  std::vector<std::string> opened, sounds;
  const std::string save = home.file("save");
  std::filesystem::create_directories(save + "/127.0.0.1");
  WriteFileText(save + "/127.0.0.1/a.html", "<a href=b.html>b</a>");
  const std::string mpf = home.file("site.mpf");
  const std::string linksFile = home.file("links.csv");
  const std::string mhtmlFile = home.file("site.mhtml");
  // Records the paths that would be opened and reports success, so nothing is launched.
  sucker->Outputs.OpenFile = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  sucker->Outputs.PlaySoundFile = [&](const std::string& path) { sounds.push_back(path); };
  // Maps the ProjComplete event to a sound path, so the test can see it played.
  sucker->Sounds.Elems().AddValue("ProjComplete", "/sounds/done.wav");
  sucker->Outputs.AskProjectEnd = [&](const std::string& name, TProjectEndBoxes& boxes) {
    // The last two fields are read when the dialog appears. They show that the empty folder is
    // already gone and the project file not yet written.
    Shown s{name,
            {},
            {},
            {},
            !std::filesystem::exists(save + "/127.0.0.1/empty"),
            std::filesystem::exists(mpf)};
    for (TProjectEndBox& box : boxes) {
      s.captions.push_back(box.Caption);
      s.enabled.push_back(box.Enabled);
      s.checked.push_back(box.Checked);
    }
    shown.push_back(s);
    // The links go to a CSV file; a cancelled question is reported as such.
    TAskFile answer = [&](const TFileQuestion& q) {
      EXPECT_EQ(q.Title, "Export Links");
      return linksFile;
    };
    TAskFile cancel = [](const TFileQuestion&) { return std::string(); };
    ASSERT_EQ(boxes.size(), 4u);
    // The links export returns false when its file question is cancelled, so the dialog can ask
    // again. Given a name, it writes the CSV and returns true.
    EXPECT_FALSE(boxes[1].Act(cancel));
    EXPECT_TRUE(boxes[1].Act(answer));
    // Opening in a browser asks no file question. It ignores the cancelling answer, opens the save
    // folder and returns true.
    EXPECT_TRUE(boxes[3].Act(cancel));
    EXPECT_TRUE(boxes[0].Act([&](const TFileQuestion& q) {
      EXPECT_EQ(q.Title, "Export to MHTML");
      EXPECT_EQ(q.DefaultExtension, "mhtml");
      return mhtmlFile;
    }));
  };

  // Adds the project to sucker, so SetStatus(psDone) goes through the application's end handling.
  // The a.html link gives the links export something to write.
  auto makeProject = [&](bool emails) {
    auto project = std::make_unique<TPWeb>(sucker->NextId());
    project->Name = "site";
    project->SavePath = save;
    project->FileName = mpf;
    project->AddHandler<TSHLinks>().Add("http://127.0.0.1/a.html");
    if (emails) project->AddHandler<TSHEmail>();
    return &sucker->AddProject(std::move(project));
  };
  // The option's default: no dialog.
  makeProject(false)->SetStatus(psDone);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(sounds, std::vector<std::string>{"/sounds/done.wav"});
  // Removed so the next run can show whether the file exists when the dialog appears.
  std::filesystem::remove(mpf);

  sucker->Options.WebNoDialog = false;
  TSProject* project = makeProject(true);
  // A folder the project made that stayed empty.
  ASSERT_TRUE(project->MakeDirectory(save + "/127.0.0.1/empty"));
  project->SetStatus(psDone);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].name, "site");
  EXPECT_EQ(shown[0].captions,
            (std::vector<std::string>{"Export the project as a unique MHTML file (Explorer only)",
                                      "Export the list of links", "Export emails",
                                      "Open the project in a browser"}));
  EXPECT_EQ(shown[0].enabled, (std::vector<bool>{true, true, true, true}));
  // Both exports start unchecked. Emails and opening start checked when an e-mail collector
  // exists.
  EXPECT_EQ(shown[0].checked, (std::vector<bool>{false, false, true, true}));
  EXPECT_TRUE(shown[0].emptyDirGone);
  EXPECT_FALSE(shown[0].fileWritten);
  EXPECT_TRUE(std::filesystem::exists(mpf));
  EXPECT_NE(ReadFileText(linksFile).find("http://127.0.0.1/a.html"), std::string::npos);
  // Only the open box asked the output to open something, and it opened the save folder.
  EXPECT_EQ(opened, std::vector<std::string>{save});
  EXPECT_NE(ReadFileText(mhtmlFile).find("Subject: site\r\n"), std::string::npos);

  // Without a desktop (headless) nothing is asked.
  sucker->Outputs.AskProjectEnd = nullptr;
  makeProject(false)->SetStatus(psDone);
  EXPECT_EQ(shown.size(), 1u);
}

// Checks how the boxes follow SaveFiles and the collectors, without showing a dialog.
TEST_F(ProjectTest, WebProjectEndBoxesFollowTheCopyAndTheCollectors) {
  TPWeb project(1);
  project.SaveFiles = false;
  TProjectEndBoxes boxes = project.EndBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  // No copy: nothing to export as MHTML or open. No e-mail collector: its box is offered
  // unchecked and greyed.
  EXPECT_FALSE(boxes[0].Enabled);
  EXPECT_FALSE(boxes[2].Enabled);
  EXPECT_FALSE(boxes[2].Checked);
  EXPECT_FALSE(boxes[3].Enabled);
  // No links collector: the export reports it and the dialog may close.
  const std::string file = home.file("links.txt");
  // With no links collector, the export writes no file but still returns true, and the reason goes
  // to the log.
  EXPECT_TRUE(boxes[1].Act([&](const TFileQuestion&) { return file; }));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(Log().find("the project collects no links"), std::string::npos);
}

// Checks that remembering a project puts it first in ProjectHistory without a duplicate.
TEST_F(ProjectTest, FinishedProjectsLeadTheRecentList) {
  for (int i = 0; i < 12; ++i) sucker->RememberProject("/p/" + std::to_string(i) + ".mpf");
  // 5 was remembered earlier. Remembering it again moves it to the front, ahead of 11, the most
  // recent before it.
  sucker->RememberProject("/p/5.mpf");
  const std::vector<std::string> recent = FromCommaText(sucker->Options.ProjectHistory);
  // Twelve distinct files went in, and the list holds exactly kRecentProjects of them.
  ASSERT_EQ(recent.size(), TSucker::kRecentProjects);
  EXPECT_EQ(recent[0], "/p/5.mpf");
  EXPECT_EQ(recent[1], "/p/11.mpf");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), "/p/5.mpf"), 1);
}

}  // namespace
