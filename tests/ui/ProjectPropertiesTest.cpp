#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include "core/Messages.h"
#include "engine/FileChecks.h"
#include "project/ClassPWeb.h"
#include "project/ClassWStartPoint.h"
#include "ui/ProjectProperties.h"
#include "ui/WindowFixture.h"

namespace {

class ProjectPropertiesTest : public WindowFixture {};

TEST_F(ProjectPropertiesTest, HistoryAndQueueShowTheNewestMatchesUpToTheLimit) {
  Open();
  TPWeb project(sucker->NextId());
  project.Name = "site";
  project.SavePath = "/save";
  project.StartPoints.AddWeb().Address = "http://h/";
  for (int i = 0; i < 600; ++i) {
    TSHistoryItem& entry = project.History.Add();
    entry.Url = "http://h/item-" + std::to_string(i);
    entry.Status = i % 2 == 0 ? dsDone : dsFailed;
  }
  project.Queue.Add().SetUrl("http://h/queued-1");
  project.Queue.Add().SetUrl("http://h/queued-2");
  auto* dialog = new TfoProjectProperties(project, window.get());
  auto history = dialog->History();
  ASSERT_NE(history.List, nullptr);
  EXPECT_EQ(history.List->topLevelItemCount(), TfoProjectProperties::kMaxRows);
  EXPECT_EQ(history.List->topLevelItem(0)->text(0), QStringLiteral("http://h/item-599"));
  EXPECT_EQ(history.List->topLevelItem(0)->text(1), QStringLiteral("failed"));
  EXPECT_EQ(history.Note->text().toStdString(), Msg().PropLimitItems);

  struct Case {
    QString search;
    int rows;
    std::string note;
  };
  const Case cases[] = {
      {QStringLiteral("item-59"), 11, ""},  // 59 and 590 to 599
      {QStringLiteral("nothing"), 0, Msg().PropLimitNoItem},
      {QString(), TfoProjectProperties::kMaxRows, Msg().PropLimitItems},
  };
  for (const Case& c : cases) {
    history.Search->setText(c.search);
    EXPECT_EQ(history.List->topLevelItemCount(), c.rows) << c.search.toStdString();
    EXPECT_EQ(history.Note->text().toStdString(), c.note) << c.search.toStdString();
  }
  EXPECT_EQ(dialog->Queue().List->topLevelItemCount(), 2);
  delete dialog;
}

TEST_F(ProjectPropertiesTest, ChangesAreWrittenOnlyWhenConfirmed) {
  Open();
  struct Case {
    const char* name;
    bool expert;
    bool confirm;
    bool written;
  };
  const Case cases[] = {
      {"confirmed", false, true, true},
      {"cancelled", false, false, false},
      {"an expert mask that does not compile is refused", true, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<TPWeb>(sucker->NextId());
    owned->Name = "p" + std::to_string(++n);
    owned->FileName = home.file(owned->Name + ".mpf");
    owned->Status = psPaused;
    TWStartPoint& start = owned->StartPoints.AddWeb();
    start.Address = "http://h/";
    start.LevelOut = 0;
    TSProject& project = sucker->AddProject(std::move(owned));
    std::vector<std::string> warned;
    auto* dialog = new TfoProjectProperties(project, window.get());
    dialog->Warn = [&warned](const QString& text) { warned.push_back(text.toStdString()); };
    EXPECT_EQ(dialog->LevelOut->value(), 0);
    EXPECT_EQ(dialog->Level->value(), -1);
    dialog->Level->setValue(3);
    dialog->Mask->setText(QStringLiteral("(open"));
    dialog->Expert->setChecked(c.expert);
    dialog->Accept->setText(QStringLiteral(".zip, .exe"));
    dialog->Login->setText(QStringLiteral("me"));
    dialog->Limits.Files->setChecked(true);
    dialog->Limits.MaxFiles->setValue(7);
    dialog->Limits.MaxSize->setChecked(true);
    dialog->Limits.MaxSizeKb->setValue(2);
    if (c.confirm) {
      EXPECT_EQ(dialog->Confirm(), !c.expert);
    }
    delete dialog;
    const auto& point = dynamic_cast<const TWStartPoint&>(project.StartPoints.Items(0));
    EXPECT_EQ(point.Level, c.written ? 3 : -1);
    const std::vector<std::string> accepted =
        c.written ? std::vector<std::string>{".ZIP", ".EXE"} : std::vector<std::string>{};
    EXPECT_EQ(project.AcceptFormats, accepted);
    EXPECT_EQ(project.Username, c.written ? "me" : "");
    EXPECT_EQ(project.MaxFiles, c.written ? 7 : 0);
    EXPECT_EQ(project.MaxFileSize, c.written ? 2048 : 0);
    EXPECT_EQ(FileExists(project.FileName), c.written);
    EXPECT_EQ(warned.size(), c.expert ? 1u : 0u);
  }
}

}  // namespace
