/*
 * Unit tests of TPNntp scheduling and spool handling with no server. The options name two hosts on
 * port 1 where nothing listens, so a job that starts fails at once. The tests call Execute and
 * SetStatus directly and inspect the project's live downloads and spool records. Seen writes
 * records as a scan would leave them, so article jobs can be tested without a scan. States reads
 * back record states in file order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/XuXml.h"
#include "engine/ClassDNntp.h"
#include "news/SpoolFile.h"
#include "project/ClassHEmail.h"
#include "project/ClassHNewsLinks.h"
#include "project/ClassPNntp.h"
#include "support/SuckerFixture.h"

namespace {

class NewsProjectTest : public SuckerFixture {
 protected:
  // Three slots unless a test calls UseSlots again.
  NewsProjectTest() { UseSlots(3); }

  // Two server entries where nothing listens: a job that starts fails at once.
  void UseSlots(int slots) {
    LoadOptions(" <MaxNntpFiles>" + std::to_string(slots) +
                "</MaxNntpFiles>\r\n <NntpRetry>1</NntpRetry>\r\n <ErrorWait>0</ErrorWait>\r\n"
                " <NntpHosts MaxId=\"2\">\r\n"
                "  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"1\"/>\r\n"
                "  <Host Id=\"2\" Address=\"127.0.0.2\" Port=\"1\"/>\r\n </NntpHosts>\r\n");
  }

  // Start points use server 2 with the given status. Processed start points get no scan, so
  // Execute turns to the spooled articles, as the later tests show.
  TPNntp& NewProject(const std::vector<std::string>& groups, int32_t status = kStartPointNew) {
    auto owned = std::make_unique<TPNntp>(sucker->NextId());
    TPNntp& project = *owned;
    project.Name = "news";
    project.FileName = home.file("news.mpf");
    project.SavePath = home.file("save");
    project.Cyclic = false;
    for (const std::string& group : groups) {
      TNStartPoint& point = project.StartPoints.AddNntp();
      point.Address = "news://" + group + "/";
      point.Server = "2";
      point.Status = status;
    }
    sucker->AddProject(std::move(owned));
    return project;
  }

  // Records in state seen for the project's first start point, as its scan would leave them.
  void Seen(const TPNntp& project, int count) {
    for (int i = 1; i <= count; ++i) {
      TSpoolRecord record;
      // Articles numbered from 101, named "post 1" onwards, tied to the first start point by its
      // numeric id.
      record.Article = 100 + i;
      record.StartPoint = std::stoi(project.StartPoints.Items(0).Id);
      record.Name = "post " + std::to_string(i);
      TSpoolFile::Append(project.SpoolPath(), record);
    }
  }

  std::vector<TSDownload*> Jobs(const TPNntp& project, bool scans) const {
    std::vector<TSDownload*> jobs;
    for (TSDownload* record : project.LiveDownloads())
      if (TPNntp::IsScan(*record) == scans) jobs.push_back(record);
    return jobs;
  }

  std::vector<uint8_t> States(const TPNntp& project) const {
    std::vector<uint8_t> states;
    for (const TSpoolRecord& record : TSpoolFile::Read(project.SpoolPath()))
      states.push_back(record.State);
    return states;
  }
};

TEST_F(NewsProjectTest, ScansTakeTheFreeSlotsOneStartPointEach) {
  // Two slots for three start points, so the third must wait.
  UseSlots(2);
  TPNntp& project = NewProject({"alt.a", "alt.b", "alt.c"});
  project.Execute();
  const std::vector<TSDownload*> scans = Jobs(project, true);
  ASSERT_EQ(scans.size(), 2u);
  EXPECT_EQ(scans[0]->Url, "news://alt.a/");
  EXPECT_EQ(scans[1]->Url, "news://alt.b/");
  EXPECT_EQ(project.StartPoints.Items(2).Status, kStartPointNew);
  // Each scan started counts in TotalFiles.
  EXPECT_EQ(project.TotalFiles, 2);
  // No slot free: nothing more; once one is, the third start point gets its scan.
  project.Execute();
  EXPECT_EQ(Jobs(project, true).size(), 2u);
  // Marking a scan done frees its slot. The next Execute gives alt.c its scan and marks that start
  // point processed.
  scans[0]->SetStatus(dsDone);
  project.Execute();
  ASSERT_EQ(Jobs(project, true).size(), 2u);
  EXPECT_EQ(Jobs(project, true)[1]->Url, "news://alt.c/");
  EXPECT_EQ(project.StartPoints.Items(2).Status, kStartPointProcessed);
}

TEST_F(NewsProjectTest, MaxFilesHoldsThePassToWhatIsLeft) {
  TPNntp& project = NewProject({"alt.a"}, kStartPointProcessed);
  // MaxFiles 10 with 9 already counted leaves room for one of the five seen articles.
  project.MaxFiles = 10;
  project.CurrentFiles = 9;
  Seen(project, 5);
  project.Execute();
  const std::vector<TSDownload*> articles = Jobs(project, false);
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(articles[0]->Url, "news://alt.a/101");
  EXPECT_EQ(articles[0]->Name, "post 1");
  EXPECT_EQ(static_cast<TSDNntp*>(articles[0])->ArticleNumber, 101);
  // Only the first record is claimed; the other four keep the state Seen gave them.
  EXPECT_EQ(States(project), (std::vector<uint8_t>{1, 0, 0, 0, 0}));
  // The article lies under the project's own spool directory, by the start point's server.
  EXPECT_EQ(articles[0]->Filename, sucker->SpoolDir() + project.SpoolOwner() + "/2/alt.a/101");
  // The one running counts too: no second one while it runs.
  project.Execute();
  EXPECT_EQ(Jobs(project, false).size(), 1u);
}

TEST_F(NewsProjectTest, ClaimedRecordsWithoutTheirDownloadWaitAgain) {
  // A run killed before its project file kept the downloads it had claimed.
  TPNntp& project = NewProject({"alt.a"}, kStartPointProcessed);
  Seen(project, 2);
  // Every record is set to in-download, as a killed run would leave them.
  for (TSpoolRecord record : TSpoolFile::Read(project.SpoolPath())) {
    record.State = ssInDownload;
    TSpoolFile::Rewrite(project.SpoolPath(), record);
  }
  // No live download matches them, so both are claimed again.
  project.Execute();
  ASSERT_EQ(Jobs(project, false).size(), 2u);
  EXPECT_EQ(States(project), (std::vector<uint8_t>{1, 1}));
  // Reopened with its downloads still there, nothing is claimed twice.
  project.SetStatus(psPaused);
  project.SetStatus(psAvailable);
  project.Execute();
  EXPECT_EQ(Jobs(project, false).size(), 2u);
}

TEST_F(NewsProjectTest, RecordStatesFollowTheirDownloads) {
  TPNntp& project = NewProject({"alt.a"}, kStartPointProcessed);
  Seen(project, 3);
  project.Execute();
  std::vector<TSDownload*> articles = Jobs(project, false);
  ASSERT_EQ(articles.size(), 3u);
  // A paused download leaves its record claimed; a failed one moves its record to another state.
  articles[0]->SetStatus(dsPaused);
  articles[1]->SetStatus(dsFailed);
  EXPECT_EQ(States(project), (std::vector<uint8_t>{1, 3, 1}));
  articles[2]->SetStatus(dsDone);  // fetched, no file: extraction has nothing to decode
  EXPECT_EQ(States(project)[0], 1);
  EXPECT_EQ(project.Status, psAvailable);  // a paused download is still to come
}

TEST_F(NewsProjectTest, OnlyArticlesWithinTheLimitsEnterTheSpool) {
  TPNntp& project = NewProject({"alt.a"});
  project.MaxFileSize = 1000;
  project.Execute();
  ASSERT_TRUE(project.SpoolOpen());
  TSDNntp& scan = static_cast<TSDNntp&>(*Jobs(project, true).at(0));
  const int total = project.TotalFiles;
  // Sizes 999 and 1000 test the MaxFileSize of 1000, then 5,000,000,000 is an article number too
  // large for a record's int32. Only the first enters the spool, so the limit is strictly below
  // 1000.
  project.NewMessage(scan, 0, 999, 7, "small (1/2) x.bin");
  project.NewMessage(scan, 0, 1000, 8, "large");
  project.NewMessage(scan, 0, 10, 5'000'000'000LL, "beyond a record's number");
  const std::vector<TSpoolRecord> records = TSpoolFile::Read(project.SpoolPath());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Article, 7);
  EXPECT_EQ(records[0].PartNumber, 1);
  EXPECT_EQ(records[0].PartCount, 2);
  // The part marker (1/2) becomes PartNumber and PartCount. The spaces around it stay, giving two
  // spaces in the name.
  EXPECT_EQ(records[0].Name, "small  x.bin");
  EXPECT_EQ(records[0].StartPoint, std::stoi(project.StartPoints.Items(0).Id));
  EXPECT_EQ(project.TotalFiles, total + 1);
  // A scan's size counts lines: never judged against MaxFileSize.
  EXPECT_TRUE(project.SizeAccepted(5000, &scan));
  EXPECT_FALSE(project.SizeAccepted(5000));
}

TEST_F(NewsProjectTest, SpoolNamesAndStorage) {
  TPNntp& project = NewProject({"alt.a"});
  // With nothing stored, the spool is the project file's name with .spl.
  EXPECT_EQ(project.SpoolPath(), home.file("news.spl"));
  // A stored path whose file exists is used as it is (a relative one from where the program
  // runs); any other gives its name beside the project file.
  std::filesystem::create_directories(home.file("elsewhere"));
  WriteFileText(home.file("elsewhere/kept.spl"), "");
  const std::string relative =
      std::filesystem::relative(home.file("elsewhere/kept.spl"), std::filesystem::current_path())
          .string();
  const struct {
    std::string stored;
    std::string path;
  } cases[] = {{"other.spl", home.file("other.spl")},
               {home.file("elsewhere/kept.spl"), home.file("elsewhere/kept.spl")},
               {relative, home.file("elsewhere/kept.spl")},
               {"/nonexistent/x.spl", home.file("x.spl")},
               {"missing/y.spl", home.file("y.spl")}};
  // Existing files are used, including one given relative to the working directory. A missing path
  // keeps only its file name, placed beside the project file.
  for (const auto& c : cases) {
    project.LocalSpool = c.stored;
    EXPECT_EQ(project.SpoolPath(), c.path) << c.stored;
  }
  project.LocalSpool.clear();
  project.Execute();
  EXPECT_EQ(project.LocalSpool, "news.spl");  // the default name is kept from now on

  TNStartPoint& point = static_cast<TNStartPoint&>(project.StartPoints.Items(0));
  point.LastHeader = 1234;
  project.Binaries = false;
  TXuXmlElem holder;
  // Round trip through XML: spool name, flags, the start point's LastHeader and server, and the
  // spool owner must read back unchanged.
  project.ToXml(holder.Elems());
  TPNntp again(sucker->NextId());
  again.FileName = project.FileName;
  ASSERT_TRUE(again.LoadFromXml(holder.Elems().Item(0))) << again.LoadError;
  EXPECT_EQ(holder.Elems().Item(0).Props().ReadString("Type", ""), "Nntp");
  EXPECT_EQ(again.LocalSpool, "news.spl");
  EXPECT_FALSE(again.Binaries);
  EXPECT_FALSE(again.Cyclic);
  const auto& read = static_cast<const TNStartPoint&>(again.StartPoints.Items(0));
  EXPECT_EQ(read.LastHeader, 1234);
  EXPECT_EQ(read.Server, "2");
  EXPECT_EQ(again.SpoolOwner(), project.SpoolOwner());
}

TEST_F(NewsProjectTest, JobsOfAProjectTakeGroupAndServerFromTheirStartPoint) {
  TPNntp& project = NewProject({"alt.test"}, kStartPointProcessed);
  // A download with no group in its URL, given the project and a start point, takes that start
  // point's group and server.
  TSDownload* job = sucker->AddDownload("news:///123");
  ASSERT_NE(job, nullptr);
  auto& news = static_cast<TSDNntp&>(*job);
  news.StartPoint = project.StartPoints.Items(0).Id;
  news.SetProject(&project);
  EXPECT_EQ(news.TargetOf(news.Url).Group, "alt.test");
  EXPECT_EQ(news.ChooseServer()->Id, "2");
  EXPECT_EQ(news.Filename, sucker->SpoolDir() + project.SpoolOwner() + "/2/alt.test/123");
  // The job's own server wins over its start point's.
  news.Server = "127.0.0.1";
  EXPECT_EQ(news.ChooseServer()->Id, "1");
  news.SetProject(nullptr);
}

TEST_F(NewsProjectTest, EndDialogOffersTheCollectorsAndTheSaveDirectory) {
  std::vector<std::vector<bool>> shown;  // enabled, then checked, per dialog
  std::vector<std::string> opened;
  sucker->Options.WebNoDialog = false;
  sucker->Outputs.OpenFile = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  sucker->Outputs.AskProjectEnd = [&](const std::string&, TProjectEndBoxes& boxes) {
    std::vector<std::string> captions;
    std::vector<bool> state;
    for (const TProjectEndBox& box : boxes) {
      captions.push_back(box.Caption);
      state.push_back(box.Enabled);
      state.push_back(box.Checked);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Export the list of links", "Export emails",
                                                  "Open the project explorer"}));
    shown.push_back(state);
    // Export emails with an empty answer for the file does nothing and returns false. Opening the
    // explorer succeeds and opens the save directory.
    EXPECT_FALSE(boxes[1].Act([](const TFileQuestion&) { return std::string(); }));
    EXPECT_TRUE(boxes[2].Act(nullptr));
  };
  TPNntp& cyclic = NewProject({"alt.a"}, kStartPointProcessed);
  cyclic.Cyclic = true;
  cyclic.SetStatus(psDone);  // a cyclic project goes on
  EXPECT_EQ(cyclic.Status, psActive);
  EXPECT_TRUE(shown.empty());
  cyclic.SetStatus(psCancelled);

  TPNntp& project = NewProject({"alt.b"}, kStartPointProcessed);
  project.AddHandler<TSHEmail>();
  project.SetStatus(psDone);
  ASSERT_EQ(shown.size(), 1u);
  // Enabled then checked, per box. With an email handler, the links box is off and emails and
  // explorer are enabled and checked.
  EXPECT_EQ(shown[0], (std::vector<bool>{false, false, true, true, true, true}));
  EXPECT_EQ(opened, std::vector<std::string>{home.file("save")});

  TPNntp& links = NewProject({"alt.c"}, kStartPointProcessed);
  links.AddHandler<TSHNewsLinks>();
  links.SaveFiles = false;
  links.SetStatus(psDone);
  ASSERT_EQ(shown.size(), 2u);
  // With a links handler and SaveFiles off, links is enabled and checked, emails is off, and the
  // explorer is disabled but checked.
  EXPECT_EQ(shown[1], (std::vector<bool>{true, true, false, false, false, true}));
  // Cleared because the handler captures locals of this test.
  sucker->Outputs.AskProjectEnd = nullptr;
}

}  // namespace
