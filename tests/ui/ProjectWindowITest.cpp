/*
 * Runs the main window against an nginx server serving a small site, opening a project file whose
 * start URL is under /slow/. It checks the project row, pause, resume and end, and the choices
 * offered when the project is reopened. SetUp writes the site, including a 1,000,000-byte big.zip
 * linked from index.html, writes the .mpf, and opens the window with MaxWebFiles set to 3. Opened
 * finds the project by its file. SelectProject selects its row so the *Selected actions apply to
 * it. StoredStatus reads the Status element back from the file.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "core/XuXml.h"
#include "engine/ClassDownThread.h"
#include "project/ClassProject.h"
#include "support/NginxServer.h"
#include "support/ProjectSite.h"
#include "ui/DownloadList.h"
#include "ui/MainActions.h"
#include "ui/ProjectList.h"
#include "ui/WindowFixture.h"

namespace {

using namespace std::chrono_literals;

class ProjectWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    const std::string dir = server.WwwDir() + "/files/site/";
    WriteProjectSite(dir);
    WriteFileText(dir + "big.zip", std::string(1'000'000, 'b'));
    WriteFileText(dir + "index.html", "<a href=big.zip>big</a> <a href=b.html>b</a>");
    WriteFileText(mpf, WebProjectFile(server.Url("/slow/site/index.html"), home.file("save")));
    Open("<MaxWebFiles>3</MaxWebFiles>\r\n");
  }

  // Returns null once the project has left the list, which the checks after ending or cancelling
  // rely on.
  TSProject* Opened() const { return sucker->Projects.FindByFile(mpf); }

  // Shows the project list page and leaves exactly this project's row selected, so the *Selected
  // actions act on it alone.
  void SelectProject() {
    TProjectList& list = window->ProjectList();
    window->ShowPage(&list);
    list.clearSelection();
    list.Row(Opened()->Id)->setSelected(true);
  }

  std::string StoredStatus() const {
    TXuXml doc;
    doc.LoadFromFile(mpf);
    return doc.Root().Elems().ReadString("Status", "");
  }

  NginxServer server{MORVEX_TEST_SERVERS};
  std::string mpf = home.file("site.mpf");
};

TEST_F(ProjectWindowTest, OpenedProjectRowFollowsItPausesResumesAndEnds) {
  chosen = QString::fromStdString(mpf);
  window->Actions().OpenProject->trigger();
  // The open action must ask the reopen question exactly once, for this file.
  ASSERT_EQ(reopenAsked, std::vector<std::string>{mpf});
  ASSERT_NE(Opened(), nullptr);
  EXPECT_EQ(window->CurrentPage(), &window->ProjectList());
  QTreeWidgetItem* row = window->ProjectList().Row(Opened()->Id);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(1), QStringLiteral("site"));
  // Opening it again changes nothing and asks nothing.
  window->OpenProjectFile(mpf);
  EXPECT_EQ(reopenAsked.size(), 1u);

  // The test first waits for bytes to arrive, then for the size column to leave "0 k" and match
  // the formatted size.
  ASSERT_TRUE(loop.pumpUntil(
      [&] { return Opened()->Status == psActive && Opened()->CurrentSize > 0; }, 30s));
  ASSERT_TRUE(loop.pumpUntil([&] { return row->text(2) != QStringLiteral("0 k"); }, 30s));
  EXPECT_EQ(row->text(2), QString::fromStdString(TSucker::FormatSizeOrZero(Opened()->CurrentSize)));

  SelectProject();
  // The status changes at once, but download threads end later, so the records are checked only
  // after the live thread count reaches zero.
  window->PauseSelected();
  EXPECT_EQ(Opened()->Status, psPaused);
  ASSERT_TRUE(loop.pumpUntil([] { return TDownThread::LiveCount() == 0; }, 30s));
  for (const TSDownload* record : Opened()->LiveDownloads()) EXPECT_EQ(record->Status, dsPaused);

  // Resumed, the project runs to its end and leaves the list, and its file then stores status 5.
  window->StartSelected();
  ASSERT_TRUE(loop.pumpUntil([&] { return sucker->Projects.Count() == 0; }, 60s));
  EXPECT_EQ(window->ProjectList().topLevelItemCount(), 0);
  EXPECT_EQ(StoredStatus(), "5");
  // The ended project leads the recent projects.
  QMenu* recent = window->Actions().RecentProjects;
  // aboutToShow is emitted by hand, so the menu's entries are built as they would be when a user
  // opens it.
  emit recent->aboutToShow();
  ASSERT_FALSE(recent->actions().isEmpty());
  EXPECT_EQ(recent->actions().first()->text(), QString::fromStdString(mpf));
  EXPECT_TRUE(recent->actions().first()->isEnabled());
}

TEST_F(ProjectWindowTest, ReopenChoicesSetTheRestartAndTheStart) {
  struct Case {
    std::optional<TReopenChoice> answer;
    bool opened;
    int32_t status;
    TRestartMode mode;
  };
  // With no answer the project is not opened. Every other answer opens it paused, with the chosen
  // restart mode.
  const Case cases[] = {
      {std::nullopt, false, 0, TRestartMode::None},
      {TReopenChoice{TRestartMode::SearchUpdates, false}, true, psPaused,
       TRestartMode::SearchUpdates},
      {TReopenChoice{TRestartMode::RetryBroken, false}, true, psPaused, TRestartMode::RetryBroken},
      {TReopenChoice{TRestartMode::None, false}, true, psPaused, TRestartMode::None},
  };
  for (const Case& c : cases) {
    reopen = c.answer;
    window->OpenProjectFile(mpf);
    TSProject* project = Opened();
    ASSERT_EQ(project != nullptr, c.opened);
    if (!project) continue;
    EXPECT_EQ(project->Status, c.status);
    EXPECT_EQ(project->RestartMode, c.mode);
    // Cancelled from the list, asking first (ConfProject), it is written and leaves.
    answer = true;
    SelectProject();
    asked.clear();
    window->CancelSelected();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Opened(), nullptr);
    EXPECT_EQ(window->ProjectList().topLevelItemCount(), 0);
    EXPECT_EQ(StoredStatus(), "6");
  }
  // A dropped project file asks the same.
  reopen = TReopenChoice{TRestartMode::None, false};
  reopenAsked.clear();
  window->OfferText("file://" + mpf + "\r\n");
  EXPECT_EQ(reopenAsked, std::vector<std::string>{mpf});
  ASSERT_NE(Opened(), nullptr);
  answer = true;
  SelectProject();
  window->CancelSelected();
  // Terminate Capture of a project with nothing left ends it at once.
  const std::string done = WebProjectFile(server.Url("/files/site/index.html"), home.file("save"));
  std::string nothingLeft = done;
  nothingLeft.replace(nothingLeft.find("<Status>1</Status>\r\n   <Id>"), 18, "<Status>5</Status>");
  WriteFileText(mpf, nothingLeft);
  // With the default choice, the project does not stay in the list and its stored status remains
  // 5.
  reopen = TReopenChoice{};
  window->OpenProjectFile(mpf);
  EXPECT_EQ(Opened(), nullptr);
  EXPECT_EQ(StoredStatus(), "5");
}

}  // namespace
