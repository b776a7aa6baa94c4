#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "core/DateTime.h"
#include "core/XuXml.h"
#include "project/ClassHEmail.h"
#include "project/ClassPWeb.h"
#include "support/Bytes.h"
#include "support/FtpServer.h"
#include "support/LocalCopy.h"
#include "support/NginxServer.h"
#include "support/ProjectSite.h"
#include "support/SuckerFixture.h"

namespace {

class ProjectRunTest : public SuckerFixture {
 protected:
  ProjectRunTest() { WriteProjectSite(server.WwwDir() + "/files/site"); }

  TPWeb& NewProject(int32_t maxFiles, const std::string& start = "/files/site/index.html") {
    return NewProject([maxFiles](TPWeb& project) { project.MaxFiles = maxFiles; }, start);
  }

  // `startPath`: a path on the server, or a whole URL.
  TPWeb& NewProject(const std::function<void(TPWeb&)>& limits,
                    const std::string& startPath = "/files/site/index.html") {
    auto owned = std::make_unique<TPWeb>(sucker->NextId());
    TPWeb& project = *owned;
    project.Name = "site";
    project.SavePath = home.file("save");
    project.FileName = home.file("site.mpf");
    limits(project);
    TWStartPoint& start = project.StartPoints.AddWeb();
    start.Address = startPath.starts_with("http://") ? startPath : server.Url(startPath);
    start.LevelOut = 0;
    project.AddHandler<TSHLinks>();
    project.AddHandler<TSHEmail>();
    sucker->AddProject(std::move(owned));
    return project;
  }

  // Runs until every project ended and no transfer is left.
  void Run() {
    sucker->KickSchedulers();
    bool ended = loop.pumpUntil(
        [this] { return sucker->Projects.Count() == 0 && TDownThread::LiveCount() == 0; },
        std::chrono::seconds(60));
    ASSERT_TRUE(ended) << Log();
  }

  std::string Saved(const std::string& name, const std::string& dir = "files") const {
    return home.file("save/127.0.0.1_" + std::to_string(server.Port()) + "/" + dir + "/site/" +
                     name);
  }

  // The status each URL's entry of the project file's history ended with, by file name.
  std::map<std::string, std::string> HistoryStatuses() const {
    TXuXml doc;
    doc.LoadFromFile(home.file("site.mpf"));
    std::map<std::string, std::string> statuses;
    const TXuXmlElem* history = doc.Root().Elems().Find("History");
    for (int i = 0; history && i < history->Elems().Count(); ++i) {
      const TXuXmlElem& item = history->Elems().Item(i);
      const std::string url = item.Props().ReadString("Url", "");
      // Written only when it is not done (4).
      statuses[url.substr(url.rfind('/') + 1)] = item.Props().ReadString("Status", "4");
    }
    return statuses;
  }

  // A slow site: a big file, a middle one and a page, all linked from the start page.
  void WriteSlowSite(size_t bigBytes) {
    const std::string dir = server.WwwDir() + "/files/site/";
    WriteFileText(dir + "big.zip", std::string(bigBytes, 'b'));
    WriteFileText(dir + "mid.zip", std::string(300'000, 'm'));
    WriteFileText(dir + "index.html", "<a href=big.zip>big</a> <a href=mid.zip>mid</a>");
  }

  int Gets() const { return Occurrences(server.AccessLog(), "\"GET "); }

  NginxServer server{MORVEX_TEST_SERVERS};
};

TEST_F(ProjectRunTest, SmallSiteEndToEnd) {
  NewProject(0);
  Run();
  for (const auto& [name, text] : ProjectSiteFiles()) {
    EXPECT_EQ(ReadFileText(Saved(name)), text) << name << "\n" << Log();
  }
  TXuXml doc;
  doc.LoadFromFile(home.file("site.mpf"));
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  const TXuXmlElem* history = doc.Root().Elems().Find("History");
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->Elems().Count(), static_cast<int>(ProjectSiteFiles().size()));
  const TXuXmlElem* emails = doc.Root().Elems().Find("Handlers")->Elems().Find("Emails");
  ASSERT_NE(emails, nullptr);
  EXPECT_EQ(emails->Elems().Count(), 2);  // info@ in two letter cases counts once
  EXPECT_EQ(sucker->WebScheduler.Downloads.Count(), 0);
  // HistoryNoProject (on by default) keeps the files out of the main history.
  EXPECT_EQ(sucker->History.Count(), 0);
}

// Replies without a size (chunked): a longer file an earlier run left must not keep its tail,
// while folders this run makes are known to hold nothing of an earlier one.
TEST_F(ProjectRunTest, FilesAnEarlierRunLeftAreFetchedWhole) {
  for (const auto& [name, text] : ProjectSiteFiles()) {
    if (name.find('/') != std::string::npos) continue;  // its folder stays new to this run
    std::filesystem::create_directories(
        std::filesystem::path(Saved(name, "chunked")).parent_path());
    WriteFileText(Saved(name, "chunked"), text + std::string(5000, 'x'));
  }
  NewProject(0, "/chunked/site/index.html");
  Run();
  for (const auto& [name, text] : ProjectSiteFiles()) {
    EXPECT_EQ(ReadFileText(Saved(name, "chunked")), text) << name << "\n" << Log();
  }
}

TEST_F(ProjectRunTest, GeneratedSiteBrowsesFromTheDisk) {
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::vector<std::string> files =
      WriteGeneratedSite(server.WwwDir() + "/files/gen", origin, "/files/gen", 10, 30);
  TPWeb& project = NewProject(0, "/files/gen/index.html");
  std::vector<std::string> expected;
  for (std::string name : files) {
    for (size_t blank = name.find(' '); blank != std::string::npos; blank = name.find(' ')) {
      name.replace(blank, 1, "%20");
    }
    expected.push_back(project.LocalNameFor(server.Url("/files/gen/" + name)));
  }
  ASSERT_GT(files.size(), 400u);
  Run();
  for (const std::string& name : expected) {
    EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
  }
  const std::string saved = home.file("save/127.0.0.1_" + std::to_string(server.Port()));
  EXPECT_EQ(BrokenLocalLinks(saved, "127.0.0.1:" + std::to_string(server.Port())),
            std::vector<std::string>{});
  const std::string page = ReadFileText(saved + "/files/gen/sec1/p3.html");
  EXPECT_NE(page.find("href=p4.html#top>"), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"../sec2/p3.html#s3\""), std::string::npos) << page;
  EXPECT_NE(page.find("srcset=\"../img/s3.png 1x, ../img/t3.png 2x\""), std::string::npos) << page;
  EXPECT_NE(page.find("@import \"../css/sec1.css\""), std::string::npos) << page;
  EXPECT_EQ(ReadFileText(saved + "/files/gen/css/sec1.css"),
            "p { background: url(\"../img/b1.png\") }\n");
  EXPECT_EQ(ReadFileText(saved + "/files/gen/ab/y.html"),
            "<html><a href=\"../a/x.html\">x</a></html>");
}

TEST_F(ProjectRunTest, RedirectsAreFollowedOnceAndPointAtTheCopy) {
  // The server answers moved.html, many1-3.html and self.html with redirects, and "sub"
  // (a directory) with a redirect to "sub/".
  const std::string dir = server.WwwDir() + "/files/rsite/";
  std::filesystem::create_directories(dir + "sub");
  WriteFileText(dir + "index.html",
                "<a href=moved.html>m</a> <a href=many1.html>1</a> <a href=many2.html>2</a>"
                "<a href=many3.html>3</a> <a href=self.html>s</a> <a href=sub>d</a>");
  WriteFileText(dir + "target.html", "<html>target <a href=sub#part>d</a></html>");
  WriteFileText(dir + "sub/index.html", "<html>sub</html>");
  NewProject(0, "/files/rsite/index.html");
  Run();
  const std::string saved =
      home.file("save/127.0.0.1_" + std::to_string(server.Port())) + "/files/rsite/";
  // Pages met before and after "sub" turned out to be a directory lead to its index.
  EXPECT_EQ(ReadFileText(saved + "target.html"),
            "<html>target <a href=sub/index.html#part>d</a></html>")
      << Log();
  EXPECT_NE(ReadFileText(saved + "index.html").find("<a href=sub/index.html>d</a>"),
            std::string::npos)
      << ReadFileText(saved + "index.html");
  EXPECT_EQ(BrokenLocalLinks(saved, "127.0.0.1:" + std::to_string(server.Port())),
            std::vector<std::string>{});
  EXPECT_EQ(ReadFileText(saved + "sub/index.html"), "<html>sub</html>");
  for (const char* name : {"moved.html", "many1.html", "many3.html"}) {
    EXPECT_NE(ReadFileText(saved + name).find("content=\"0; URL=target.html\""), std::string::npos)
        << name << ": " << ReadFileText(saved + name);
  }
  // The directory took the place of the redirecting URL's file.
  EXPECT_TRUE(std::filesystem::is_directory(saved + "sub"));
  const std::string log = server.AccessLog();
  EXPECT_EQ(Occurrences(log, "GET /files/rsite/target.html"), 1) << log;
}

TEST_F(ProjectRunTest, CookiesSetByThePagesAreSentAndKept) {
  // Pages under /files/csite/ set the cookie; /needcookie/ refuses requests without it.
  const std::string dir = server.WwwDir() + "/files/csite/";
  std::filesystem::create_directories(dir);
  WriteFileText(dir + "index.html", "<a href=/needcookie/csite/inner.html>in</a>");
  WriteFileText(dir + "inner.html", "<html>inner</html>");
  TPWeb& project = NewProject(0, "/files/csite/index.html");
  // The protected page is outside the start page's directory: one level out.
  static_cast<TWStartPoint&>(project.StartPoints.Items(0)).LevelOut = 1;
  Run();
  const std::string saved = home.file("save/127.0.0.1_" + std::to_string(server.Port()));
  EXPECT_EQ(ReadFileText(saved + "/needcookie/csite/inner.html"), "<html>inner</html>") << Log();
  TXuXml doc;
  doc.LoadFromFile(home.file("site.mpf"));
  EXPECT_NE(doc.Root().Elems().ReadString("Cookies", "").find("sid=abc123"), std::string::npos)
      << ReadFileText(home.file("site.mpf"));
}

TEST_F(ProjectRunTest, ProjectLoginOpensProtectedPagesAndAWrongOneFailsWithTheReason) {
  const std::string dir = server.WwwDir() + "/secret/site/";
  std::filesystem::create_directories(dir);
  WriteFileText(dir + "index.html", "<a href=b.html>b</a>");
  WriteFileText(dir + "b.html", "<html>b</html>");
  const std::string saved =
      home.file("save/127.0.0.1_" + std::to_string(server.Port()) + "/secret/site/b.html");
  for (const char* password : {"wrong", "secret"}) {
    SCOPED_TRACE(password);
    NewProject(
        [password](TPWeb& p) {
          p.Username = "user";
          p.Password = password;
        },
        "/secret/site/index.html");
    // With the default retries (200, 30 s apart) a refused login would go on for hours: it
    // ends the download at once.
    Run();
    if (std::string(password) == "wrong") {
      // Failed (6), the server's refusal in the log.
      EXPECT_EQ(HistoryStatuses()["index.html"], "6");
      EXPECT_NE(Log().find("401 Unauthorized"), std::string::npos) << Log();
      EXPECT_FALSE(std::filesystem::exists(saved));
    } else {
      EXPECT_EQ(ReadFileText(saved), "<html>b</html>") << Log();
    }
  }
}

TEST_F(ProjectRunTest, TheProjectsProxyCarriesItsRequests) {
  // nginx stands in for the proxy: it answers a request for an absolute URL from its own
  // files, whatever host the URL names. The site's host cannot be resolved (".invalid"), so
  // only through the proxy does anything arrive.
  TXuXmlElem& entry = sucker->Proxies.Elems().Add("Http").Elems().Add("Proxy");
  entry.Props().Add("Host", "127.0.0.1");
  entry.Props().Add("Port", std::to_string(server.Port()));
  NewProject([](TPWeb& p) { p.Proxy = "127.0.0.1"; }, "http://site.invalid/files/site/index.html");
  Run();
  for (const auto& [name, text] : ProjectSiteFiles()) {
    EXPECT_EQ(ReadFileText(home.file("save/site.invalid/files/site/" + name)), text) << name << "\n"
                                                                                     << Log();
  }
  EXPECT_NE(server.AccessLog().find("\"GET http://site.invalid/files/site/a.html HTTP/1.1\""),
            std::string::npos)
      << server.AccessLog();
}

TEST_F(ProjectRunTest, MaxFilesStartsNoMore) {
  LoadOptions("<HistoryNoProject>0</HistoryNoProject>\r\n");
  NewProject(3);
  Run();
  // With HistoryNoProject off, the main history has them too, with their project.
  ASSERT_EQ(sucker->History.Count(), 3);
  EXPECT_EQ(sucker->History.Items(0).Project, "site");
  EXPECT_EQ(Gets(), 3) << server.AccessLog();
  TXuXml doc;
  doc.LoadFromFile(home.file("site.mpf"));
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  EXPECT_EQ(doc.Root().Elems().Find("History")->Elems().Count(), 3);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Count(), 0);
}

TEST_F(ProjectRunTest, SizeAndDateLimitsCancelDownloads) {
  // Files dated 2001 beside files of today; the small ones are 3 and 4 bytes long.
  for (const char* old : {"a.html", "bg.png"}) {
    std::filesystem::last_write_time(
        server.WwwDir() + "/files/site/" + old,
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 25));
  }
  struct Case {
    std::string name;
    std::function<void(TPWeb&)> limits;
    std::vector<std::string> cancelled;
  };
  const Case cases[] = {
      {"MinFileSize",
       [](TPWeb& p) { p.MinFileSize = 4; },
       {"bg.png", "tile.gif", "s1.jpg", "s2.jpg"}},
      // The start page is the largest file: refused, it leaves nothing to follow.
      {"MaxFileSize", [](TPWeb& p) { p.MaxFileSize = 300; }, {"index.html"}},
      {"MinDate", [](TPWeb& p) { p.MinDate = EncodeDate(2010, 1, 1); }, {"a.html", "bg.png"}},
      {"MaxDate", [](TPWeb& p) { p.MaxDate = EncodeDate(2010, 1, 1); }, {"index.html"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(home.file("save"));
    NewProject(c.limits);
    Run();
    const std::map<std::string, std::string> statuses = HistoryStatuses();
    for (const std::string& name : c.cancelled) {
      ASSERT_TRUE(statuses.count(name)) << c.name << " " << name;
      EXPECT_EQ(statuses.at(name), "5") << c.name << " " << name;
      EXPECT_FALSE(std::filesystem::exists(Saved(name))) << c.name << " " << name;
    }
    for (const auto& [name, status] : statuses) {
      if (std::find(c.cancelled.begin(), c.cancelled.end(), name) != c.cancelled.end()) continue;
      EXPECT_EQ(status, "4") << c.name << " " << name;
    }
    TXuXml doc;
    doc.LoadFromFile(home.file("site.mpf"));
    EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5") << c.name;
  }
}

TEST_F(ProjectRunTest, ReplyWithoutSizeIsCutAtMaxFileSize) {
  // Sent chunked: the size is only known from the bytes that came.
  NewProject([](TPWeb& p) { p.MaxFileSize = 100; }, "/chunked/site/index.html");
  Run();
  EXPECT_EQ(HistoryStatuses()["index.html"], "5");
  EXPECT_FALSE(std::filesystem::exists(Saved("index.html", "chunked")));
}

TEST_F(ProjectRunTest, MaxSizeEndStopsRunningDownloads) {
  WriteSlowSite(30'000'000);
  NewProject([](TPWeb& p) { p.MaxSize = 200'000; }, "/slow/site/index.html");
  Run();
  // mid.zip ended past MaxSize while big.zip still ran: the project is done and big.zip was
  // stopped, on record as not done.
  EXPECT_EQ(HistoryStatuses()["mid.zip"], "4");
  TXuXml doc;
  doc.LoadFromFile(home.file("site.mpf"));
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  const TXuXmlElem* pending = doc.Root().Elems().Find("Downloads");
  ASSERT_NE(pending, nullptr);
  ASSERT_EQ(pending->Elems().Count(), 1) << ReadFileText(home.file("site.mpf"));
  const TXuXmlElem& big = pending->Elems().Item(0);
  EXPECT_TRUE(big.Elems().ReadString("Url", "").ends_with("big.zip"));
  EXPECT_LT(big.Props().ReadInt64("Progress", 0), 30'000'000);
  EXPECT_EQ(TDownThread::LiveCount(), 0);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Count(), 0);
}

TEST_F(ProjectRunTest, PauseAndResume) {
  WriteSlowSite(1'000'000);
  TPWeb& project = NewProject(0, "/slow/site/index.html");
  const int id = project.Id;
  sucker->KickSchedulers();
  auto bigActive = [&] {
    for (const TSDownload* record : project.LiveDownloads()) {
      if (record->Url.ends_with("big.zip") && record->Status == dsActive) return true;
    }
    return false;
  };
  ASSERT_TRUE(loop.pumpUntil(bigActive, std::chrono::seconds(30))) << Log();
  EXPECT_EQ(project.Status, psActive);
  project.SetStatus(psPaused);
  ASSERT_TRUE(
      loop.pumpUntil([] { return TDownThread::LiveCount() == 0; }, std::chrono::seconds(30)));
  EXPECT_EQ(project.Status, psPaused);
  for (const TSDownload* record : project.LiveDownloads()) EXPECT_EQ(record->Status, dsPaused);
  // Nothing starts while paused.
  sucker->KickSchedulers();
  EXPECT_EQ(TDownThread::LiveCount(), 0);

  project.SetStatus(psAvailable);
  Run();
  EXPECT_EQ(sucker->Projects.FindById(id), nullptr);
  EXPECT_EQ(ReadFileText(Saved("big.zip", "slow")), std::string(1'000'000, 'b'));
  EXPECT_EQ(ReadFileText(Saved("mid.zip", "slow")), std::string(300'000, 'm'));
}

TEST_F(ProjectRunTest, FtpLinksAreFetchedUnderTheSavePathAndJudgedBySize) {
  // Binary files: a text file's size is only known once it is in (ASCII mode).
  FtpServer ftp(MORVEX_TEST_SERVERS);
  WriteFileText(ftp.AnonDir() + "/small.bin", "tiny");
  WriteFileText(ftp.AnonDir() + "/big.bin", std::string(2000, 'f'));
  WriteFileText(server.WwwDir() + "/files/site/index.html",
                "<a href=\"" + ftp.Url("/small.bin") + "\">s</a> <a href=\"" + ftp.Url("/big.bin") +
                    "\">b</a>" + std::string(200, ' '));
  TPWeb& project = NewProject([](TPWeb& p) { p.MinFileSize = 100; });
  static_cast<TWStartPoint&>(project.StartPoints.Items(0)).LevelOut = -1;
  Run();
  const std::map<std::string, std::string> statuses = HistoryStatuses();
  EXPECT_EQ(statuses.at("small.bin"), "5");
  EXPECT_EQ(statuses.at("big.bin"), "4");
  const std::string ftpDir = home.file("save/127.0.0.1_" + std::to_string(ftp.Port()) + "/");
  EXPECT_EQ(ReadFileText(ftpDir + "big.bin"), std::string(2000, 'f'));
  EXPECT_FALSE(std::filesystem::exists(ftpDir + "small.bin"));
}

}  // namespace
