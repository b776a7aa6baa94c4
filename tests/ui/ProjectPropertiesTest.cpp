#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "core/Messages.h"
#include "project/ClassPWeb.h"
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

}  // namespace
