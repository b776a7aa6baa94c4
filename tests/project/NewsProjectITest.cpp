/*
 * Integration tests that run TPNntp projects against one INN server shared by the whole test
 * program. Each test posts to a fresh group and names that server in the options through
 * UseServer. It adds a project with NewProject, then pumps the event loop until projects, download
 * threads and binary extractors are gone. It then checks saved files, the spool, the project file
 * and the server's login count. Binaries are posted as multi-part yEnc articles that extraction
 * must rejoin. Cyclic projects never end on their own, so those tests cancel them and wait for the
 * threads to stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/XuXml.h"
#include "engine/ClassDNntp.h"
#include "news/ClassNntpBinaries.h"
#include "news/SpoolFile.h"
#include "project/ClassHEmail.h"
#include "project/ClassPNntp.h"
#include "support/InnServer.h"
#include "support/ProjectSite.h"
#include "support/SuckerFixture.h"
#include "support/YencEncoder.h"

namespace {

namespace fs = std::filesystem;

const InnServer& Inn() {
  // Built on the first call and shared by every test until the program exits.
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

// A group of its own for each case: the server lives as long as the test program.
std::string FreshGroup() {
  // The counter keeps group names unique within the run, so one test's articles never appear in
  // another's group.
  static int serial = 0;
  const std::string group = "test.project" + std::to_string(++serial);
  Inn().NewGroup(group);
  return group;
}

// Bytes no two binaries share.
std::string Data(size_t size, int seed) {
  std::string data(size, '\0');
  // Byte i is (i*31 + seed*7) mod 256. Seed 1 starts 7, 38, 69 and seed 2 starts 14, 45, so
  // different seeds differ from the first byte.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed * 7) % 256);
  return data;
}

// Posts `data` as a yEnc binary of `parts` articles named `name`, under "subject (p/parts)";
// each poster of `from` in turn.
void PostBinary(const std::string& group, const std::string& subject, const std::string& name,
                const std::string& data, int parts, const std::vector<std::string>& from) {
  for (int p = 0; p < parts; ++p) {
    // Part p covers size*p/parts up to size*(p+1)/parts, so the pieces meet without gaps. 30,000
    // bytes in 3 parts gives 0-10,000, 10,000-20,000 and 20,000-30,000.
    const size_t begin = data.size() * p / parts;
    const size_t end = data.size() * (p + 1) / parts;
    // Subjects number parts from 1, as "holiday (2/3)". Posters take turns, so with two of them
    // part 3 goes to the first again.
    Inn().Post(group, subject + " (" + std::to_string(p + 1) + "/" + std::to_string(parts) + ")",
               YencArticle(name, data, p + 1, parts, begin, end), nullptr,
               from[static_cast<size_t>(p) % from.size()]);
  }
}

class NewsProjectRunTest : public SuckerFixture {
 protected:
  // The server entry is INN's port without login; `login` takes the one that asks for it.
  void UseServer(const std::string& options = "", bool login = false) {
    // The login entry closes the Port attribute itself and adds User and Pass. It relies on the
    // closing quote written after `entry` to end Pass.
    const std::string entry = login ? std::to_string(Inn().AuthPort()) + "\" User=\"" +
                                          Inn().User() + "\" Pass=\"" + Inn().Password()
                                    : std::to_string(Inn().Port());
    // Elements in `options`, such as MaxNntpFiles, are appended after the defaults.
    LoadOptions(
        " <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"" + entry +
        "\"/>\r\n </NntpHosts>\r\n <ErrorWait>0</ErrorWait>\r\n <NntpRetry>3</NntpRetry>\r\n"
        " <NntpCycling>0</NntpCycling>\r\n <DetailLog>-1</DetailLog>\r\n" +
        options);
  }

  TPNntp& NewProject(const std::vector<std::string>& groups,
                     const std::function<void(TPNntp&)>& prepare = nullptr) {
    auto owned = std::make_unique<TPNntp>(sucker->NextId());
    TPNntp& project = *owned;
    project.Name = "news";
    project.FileName = home.file("news.mpf");
    project.SavePath = home.file("save");  // no trailing "/"
    project.Cyclic = false;
    for (const std::string& group : groups) {
      TNStartPoint& point = project.StartPoints.AddNntp();
      point.Address = "news://" + group + "/";
      point.Server = "1";
    }
    project.AddHandler<TSHEmail>();
    if (prepare) prepare(project);
    // The spool path is kept for SpooledArticles and for cleanup between cases. The reference
    // stays valid after the move because only the owning pointer moves.
    spool = project.SpoolPath();
    sucker->AddProject(std::move(owned));
    return project;
  }

  // Runs until every project ended and nothing is left running.
  void Run() {
    sucker->KickSchedulers();
    // Ends only when no project is left and no download thread or extractor lives, so every file
    // is written before the checks. The wait is at most 90 seconds.
    const bool ended = loop.pumpUntil(
        [] {
          return Sucker()->Projects.Count() == 0 && TDownThread::LiveCount() == 0 &&
                 TSNntpBinaries::LiveCount() == 0;
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(ended) << Log();
  }

  std::set<int32_t> SpooledArticles() const {
    std::set<int32_t> articles;
    for (const TSpoolRecord& record : TSpoolFile::Read(spool)) articles.insert(record.Article);
    return articles;
  }

  std::unique_ptr<TXuXml> ProjectFile() const {
    auto doc = std::make_unique<TXuXml>();
    doc->LoadFromFile(home.file("news.mpf"));
    return doc;
  }

  // How many scans of the group have started.
  int Scans(const std::string& group) const {
    // Counts log entries announcing a run on the group's start point address. The search resumes
    // one past each hit.
    const std::string scan = "NNTP Execute: news://" + group + "/";
    const std::string log = Log();
    int count = 0;
    for (size_t at = log.find(scan); at != std::string::npos; at = log.find(scan, at + 1)) ++count;
    return count;
  }

  std::string spool;
};

TEST_F(NewsProjectRunTest, PostOfTwoPostersBecomesItsBinaryAndTheirAddresses) {
  const std::string group = FreshGroup();
  const std::string data = Data(30'000, 1);
  // Two poster formats, name before an angle address and address before a parenthesised name; both
  // must yield the plain address.
  PostBinary(group, "holiday", "holiday.bin", data, 3,
             {"Poster One <one@posters.example>", "two@posters.example (Poster Two)"});
  UseServer();
  NewProject({group});
  Run();
  EXPECT_EQ(ReadFileText(home.file("save/holiday.bin")), data) << Log();
  const std::unique_ptr<TXuXml> file = ProjectFile();
  const TXuXml& doc = *file;
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  EXPECT_EQ(ProjectEmails(home.file("news.mpf")),
            (std::set<std::string>{"one@posters.example", "two@posters.example"}));
  // Every article went to extraction, and extraction took each file.
  for (const TSpoolRecord& record : TSpoolFile::Read(spool)) EXPECT_EQ(record.State, ssUsed);
  // The three articles leave one element in the History.
  EXPECT_EQ(doc.Root().Elems().Find("History")->Elems().Count(), 1);
}

TEST_F(NewsProjectRunTest, ReadArticlesLeaveTheSpool) {
  const struct {
    bool saveFiles;
    std::vector<std::string> saved;
  } cases[] = {{false, {}}, {true, {"a question.txt", "tool.bin"}}};
  for (const auto& c : cases) {
    const std::string group = FreshGroup();
    Inn().Post(group, "a question", {"How do I build it?", "", "Thanks"});
    // Part and count 0 post the binary as one article covering all 400 bytes.
    Inn().Post(group, "tool", YencArticle("tool.bin", Data(400, 6), 0, 0, 0, 400));
    UseServer();
    const TPNntp& project = NewProject({group}, [&](TPNntp& p) { p.SaveFiles = c.saveFiles; });
    // The project's own article directory under the common spool directory.
    const std::string articles = sucker->SpoolDir() + project.SpoolOwner();
    Run();
    std::vector<std::string> left;
    if (fs::exists(articles)) {
      for (const auto& entry : fs::recursive_directory_iterator(articles))
        if (entry.is_regular_file()) left.push_back(entry.path().string());
    }
    EXPECT_TRUE(left.empty()) << c.saveFiles << ": " << left.size() << " " << Log();
    std::vector<std::string> saved;
    if (fs::exists(home.file("save"))) {
      for (const auto& entry : fs::directory_iterator(home.file("save")))
        saved.push_back(entry.path().filename().string());
    }
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, c.saved) << c.saveFiles << Log();
    if (c.saveFiles) {
      EXPECT_EQ(ReadFileText(home.file("save/a question.txt")),
                "How do I build it?\r\n\r\nThanks\r\n");
      // Cleared so the next case starts with no saved files, project file or spool.
      fs::remove_all(home.file("save"));
    }
    fs::remove(home.file("news.mpf"));
    fs::remove(spool);
  }
}

TEST_F(NewsProjectRunTest, ThreeGroupsThroughTwoSlots) {
  std::vector<std::string> groups;
  for (int i = 0; i < 3; ++i) {
    groups.push_back(FreshGroup());
    Inn().Post(groups.back(), "one of " + groups.back(),
               YencArticle("file" + std::to_string(i) + ".bin", Data(500, i), 0, 0, 0, 500));
  }
  // Two slots for three groups: the third group must wait for one to free.
  UseServer(" <MaxNntpFiles>2</MaxNntpFiles>\r\n");
  NewProject(groups);
  Run();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadFileText(home.file("save/file" + std::to_string(i) + ".bin")), Data(500, i)) << i;
  }
}

TEST_F(NewsProjectRunTest, ScanBeginsAfterLastHeaderAndLimitsKeepArticlesOut) {
  const std::string group = FreshGroup();
  std::vector<int64_t> numbers;
  for (int i = 0; i < 4; ++i)
    numbers.push_back(Inn().Post(group, "text " + std::to_string(i), {"short"}));
  numbers.push_back(Inn().Post(group, "long", std::vector<std::string>(50, std::string(70, 'x'))));
  UseServer();
  NewProject({group}, [&](TPNntp& project) {
    // The scan resumes after numbers[1]. numbers[4], 50 lines of 70 characters, exceeds
    // MaxFileSize, so only numbers[2] and numbers[3] are spooled. LastHeader still moves on to
    // numbers[4].
    static_cast<TNStartPoint&>(project.StartPoints.Items(0)).LastHeader =
        static_cast<int32_t>(numbers[1]);
    project.MaxFileSize = 1000;  // the long article's 3,500 bytes stay out
  });
  Run();
  EXPECT_EQ(SpooledArticles(), (std::set<int32_t>{static_cast<int32_t>(numbers[2]),
                                                  static_cast<int32_t>(numbers[3])}));
  const std::unique_ptr<TXuXml> doc = ProjectFile();
  const TXuXmlElem& point = doc->Root().Elems().Find("StartPoints")->Elems().Item(0);
  EXPECT_EQ(point.Elems().ReadString("LastHeader", ""), std::to_string(numbers[4]));
}

TEST_F(NewsProjectRunTest, BinariesOfOneNameWithOtherCountsStayApart) {
  const std::string group = FreshGroup();
  // two.bin in 2 parts and three.bin in 3 parts share the subject "pictures"; only the part counts
  // tell them apart.
  const std::string two = Data(4000, 2);
  const std::string three = Data(6000, 3);
  // Interleaved: the parts of each binary only meet their own.
  Inn().Post(group, "pictures (1/3)", YencArticle("three.bin", three, 1, 3, 0, 2000));
  PostBinary(group, "pictures", "two.bin", two, 2, {"a@posters.example"});
  Inn().Post(group, "pictures (2/3)", YencArticle("three.bin", three, 2, 3, 2000, 4000));
  Inn().Post(group, "pictures (3/3)", YencArticle("three.bin", three, 3, 3, 4000, 6000));
  UseServer();
  NewProject({group});
  Run();
  EXPECT_EQ(ReadFileText(home.file("save/two.bin")), two) << Log();
  EXPECT_EQ(ReadFileText(home.file("save/three.bin")), three) << Log();
}

TEST_F(NewsProjectRunTest, IdleRoundsOfACyclicProjectKeepTheirConnection) {
  const std::string group = FreshGroup();
  Inn().Post(group, "only", {"nothing new after this"});
  UseServer("", true);
  TPNntp& project = NewProject({group}, [](TPNntp& p) { p.Cyclic = true; });
  // The login port counts logins, so the difference shows how many connections were opened.
  const int logins = Inn().Logins();
  sucker->KickSchedulers();
  ASSERT_TRUE(loop.pumpUntil([&] { return Scans(group) >= 5; }, std::chrono::seconds(60))) << Log();
  // A cyclic project never ends by itself: cancel it and wait for every thread.
  project.SetStatus(psCancelled);
  ASSERT_TRUE(loop.pumpUntil(
      [] { return TDownThread::LiveCount() == 0 && TSNntpBinaries::LiveCount() == 0; },
      std::chrono::seconds(30)));
  // Five rounds, four of them finding nothing: one greeting and login in all.
  EXPECT_EQ(Inn().Logins() - logins, 1) << Log();
}

TEST_F(NewsProjectRunTest, AProjectAndADownloadOfNoProjectKeepTheirOwnConnections) {
  const std::string group = FreshGroup();
  Inn().Post(group, "only", {"nothing new after this"});
  UseServer("", true);
  const int logins = Inn().Logins();
  // A download of no project leaves its connection in the pool.
  TSDownload* alone = sucker->AddDownload("news://" + group + "/");
  ASSERT_NE(alone, nullptr);
  sucker->KickSchedulers();
  ASSERT_TRUE(loop.pumpUntil([&] { return Scans(group) >= 1 && TDownThread::LiveCount() == 0; },
                             std::chrono::seconds(60)))
      << Log();
  TPNntp& project = NewProject({group}, [](TPNntp& p) { p.Cyclic = true; });
  sucker->KickSchedulers();
  ASSERT_TRUE(loop.pumpUntil([&] { return Scans(group) >= 3; }, std::chrono::seconds(60))) << Log();
  project.SetStatus(psCancelled);
  ASSERT_TRUE(loop.pumpUntil(
      [] { return TDownThread::LiveCount() == 0 && TSNntpBinaries::LiveCount() == 0; },
      std::chrono::seconds(30)));
  // Two logins: one for the lone download and one for the project, neither using the other's
  // connection.
  EXPECT_EQ(Inn().Logins() - logins, 2) << Log();
}

TEST_F(NewsProjectRunTest, CyclicProjectScansAgainWhenItRunsOutOfWork) {
  const std::string group = FreshGroup();
  Inn().Post(group, "first", YencArticle("first.bin", Data(300, 4), 0, 0, 0, 300));
  UseServer();
  TPNntp& project = NewProject({group}, [](TPNntp& p) { p.Cyclic = true; });
  sucker->KickSchedulers();
  // A later post is found by a later round.
  ASSERT_TRUE(loop.pumpUntil([&] { return fs::exists(home.file("save/first.bin")); },
                             std::chrono::seconds(60)))
      << Log();
  // A different poster, so the second round adds a second address.
  Inn().Post(group, "second", YencArticle("second.bin", Data(300, 5), 0, 0, 0, 300), nullptr,
             "Later <later@posters.example>");
  ASSERT_TRUE(loop.pumpUntil([&] { return fs::exists(home.file("save/second.bin")); },
                             std::chrono::seconds(60)))
      << Log();
  EXPECT_GE(Scans(group), 2);
  // Found by the second round's scan, after an article had been read: still the group's.
  const TSHEmail* emails = project.FindHandler<TSHEmail>();
  // Both addresses are credited to the group's start point address.
  ASSERT_EQ(emails->Count(), 2);
  for (int i = 0; i < emails->Count(); ++i)
    EXPECT_EQ(emails->Items(i).Page, "news://" + group + "/") << emails->Items(i).Value;
  // Being cyclic, the project is not done after its work runs out.
  EXPECT_NE(project.Status, psDone);
  project.SetStatus(psCancelled);
  ASSERT_TRUE(loop.pumpUntil(
      [] { return TDownThread::LiveCount() == 0 && TSNntpBinaries::LiveCount() == 0; },
      std::chrono::seconds(30)));
}

}  // namespace
