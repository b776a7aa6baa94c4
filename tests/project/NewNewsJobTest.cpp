/*
 * Tests the helpers behind a new news job: predefined searches and query parsing, merging selected
 * groups, checks on the answers, building a TPNntp project from them, and removing a stale spool.
 * Each check converts to false when the answers pass. On failure it carries a Message and, for
 * groups, the Field to point at.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "project/ClassHEmail.h"
#include "project/ClassHNewsLinks.h"
#include "project/ClassNStartPoint.h"
#include "project/ClassPNntp.h"
#include "project/NewNewsJob.h"
#include "support/SuckerFixture.h"

namespace {

class NewNewsJobTest : public SuckerFixture {};

TEST_F(NewNewsJobTest, SearchIsTheTextOrAPredefinedOne) {
  const auto searches = newjob::NewsSearches();
  ASSERT_EQ(searches[3].Name, "Music Newsgroups");
  // Index 3 picks the predefined music search, so the typed text is ignored. The two flags become
  // SkipLowTraffic and SkipHighTraffic.
  TGroupQuery music = newjob::NewsQuery("ignored", 3, true, false);
  EXPECT_EQ(music.Words, (std::vector<std::string>{"sound", "music", "mp3"}));
  EXPECT_TRUE(music.SkipLowTraffic);
  EXPECT_FALSE(music.SkipHighTraffic);
  // Index -1 picks no predefined search: the text, trimmed, becomes the only word.
  EXPECT_EQ(newjob::NewsQuery("  comp.lang ", -1, false, true).Words,
            std::vector<std::string>{"comp.lang"});
  // The name drops the last dotted segment of the search.
  EXPECT_EQ(newjob::NameFromSearch("alt.binaries.pictures"), "alt.binaries");
}

TEST_F(NewNewsJobTest, GroupsAreSelectedOncePerName) {
  std::vector<newjob::TNewsGroup> selected = {{"a.one", "1", 5}};
  // Groups already selected by name are skipped and the first stays. a.one keeps server 1, and the
  // repeated a.two is added once.
  newjob::AddGroups(selected, {{"a.two", "1", 7}, {"a.one", "2", 9}, {"a.two", "1", 7}});
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].ServerId, "1");
  EXPECT_EQ(selected[1].Name, "a.two");
}

TEST_F(NewNewsJobTest, ChecksNameTheirMessageAndField) {
  newjob::TNewsAnswers answers;
  EXPECT_EQ(newjob::CheckNewsGroups(false, answers).Message, Msg().NewNoServer);
  EXPECT_EQ(newjob::CheckNewsGroups(true, answers).Field, newjob::kGroupsField);
  EXPECT_EQ(newjob::CheckNewsGroups(true, answers).Message, Msg().NewNoGroup);
  answers.Groups = {{"a.one", "1", 5}};
  EXPECT_FALSE(newjob::CheckNewsGroups(true, answers));
  // Retrieval needs binaries or links: with binaries off it fails until links are turned on.
  EXPECT_FALSE(newjob::CheckNewsRetrieve(answers));  // binaries on by default
  answers.Binaries = false;
  EXPECT_EQ(newjob::CheckNewsRetrieve(answers).Message, Msg().NewErrorBinaries);
  answers.Links = true;
  EXPECT_FALSE(newjob::CheckNewsRetrieve(answers));
}

TEST_F(NewNewsJobTest, ProjectHasAStartPointPerGroupOnItsServer) {
  newjob::TNewsAnswers answers;
  answers.Name = "pics";
  answers.SavePath = home.file("pics/");
  answers.Priority = 1000;
  answers.Groups = {{"alt.one", "1", 5}, {"alt.two", "2", 9}};
  answers.Binaries = false;
  answers.Emails = true;
  answers.Links = true;
  answers.StartOver = true;
  answers.Limits.Files = true;
  answers.Limits.MaxFiles = 40;
  const std::unique_ptr<TPNntp> project = newjob::MakeNewsProject(answers, 7);
  ASSERT_EQ(project->StartPoints.Count(), 2);
  const auto& second = dynamic_cast<const TNStartPoint&>(project->StartPoints.Items(1));
  EXPECT_EQ(second.Address, "news://alt.two/");
  EXPECT_EQ(second.Server, "2");
  EXPECT_EQ(second.Status, kStartPointNew);
  EXPECT_FALSE(project->Binaries);
  // SaveFiles follows Binaries and StartOver makes the project cyclic. Emails and Links each add
  // their handler only when set, as the second project shows.
  EXPECT_FALSE(project->SaveFiles);
  EXPECT_TRUE(project->Cyclic);
  EXPECT_EQ(project->MaxFiles, 40);
  EXPECT_EQ(project->Priority, 1000);
  EXPECT_NE(project->FindHandler<TSHEmail>(), nullptr);
  EXPECT_NE(project->FindHandler<TSHNewsLinks>(), nullptr);

  answers.Binaries = true;
  answers.Emails = answers.Links = answers.StartOver = false;
  const std::unique_ptr<TPNntp> plain = newjob::MakeNewsProject(answers, 8);
  EXPECT_TRUE(plain->Binaries);
  EXPECT_TRUE(plain->SaveFiles);
  EXPECT_FALSE(plain->Cyclic);
  EXPECT_EQ(plain->FindHandler<TSHEmail>(), nullptr);
  EXPECT_EQ(plain->FindHandler<TSHNewsLinks>(), nullptr);
}

TEST_F(NewNewsJobTest, StaleSpoolOfTheProjectFileIsDeleted) {
  WriteFileText(home.file("news.spl"), "old");
  WriteFileText(home.file("other.spl"), "kept");
  // The stale spool is the project file's name with .spl; other spool files stay.
  newjob::DeleteStaleSpool(home.file("news.mpf"));
  EXPECT_FALSE(std::filesystem::exists(home.file("news.spl")));
  EXPECT_TRUE(std::filesystem::exists(home.file("other.spl")));
}

}  // namespace
