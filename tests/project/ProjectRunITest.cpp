#include <gtest/gtest.h>

#include "core/XuXml.h"
#include "project/ClassHEmail.h"
#include "project/ClassPWeb.h"
#include "support/NginxServer.h"
#include "support/ProjectSite.h"
#include "support/SuckerFixture.h"

namespace {

class ProjectRunTest : public SuckerFixture {
 protected:
  ProjectRunTest() { WriteProjectSite(server.WwwDir() + "/files/site"); }

  TPWeb& NewProject(int32_t maxFiles) {
    auto owned = std::make_unique<TPWeb>(sucker->NextId());
    TPWeb& project = *owned;
    project.Name = "site";
    project.SavePath = home.file("save");
    project.FileName = home.file("site.mpf");
    project.MaxFiles = maxFiles;
    TWStartPoint& start = project.StartPoints.AddWeb();
    start.Address = server.Url("/files/site/index.html");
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

  std::string Saved(const std::string& name) const {
    return home.file("save/127.0.0.1_" + std::to_string(server.Port()) + "/files/site/" + name);
  }

  int Gets() const {
    std::string log = server.AccessLog();
    int gets = 0;
    for (size_t pos = log.find("\"GET "); pos != std::string::npos;
         pos = log.find("\"GET ", pos + 1)) {
      ++gets;
    }
    return gets;
  }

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
}

TEST_F(ProjectRunTest, MaxFilesStartsNoMore) {
  NewProject(3);
  Run();
  EXPECT_EQ(Gets(), 3) << server.AccessLog();
  TXuXml doc;
  doc.LoadFromFile(home.file("site.mpf"));
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  EXPECT_EQ(doc.Root().Elems().Find("History")->Elems().Count(), 3);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Count(), 0);
}

}  // namespace
