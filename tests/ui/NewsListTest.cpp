/*
 * Checks two ways the main window opens news windows, both with French as the window's language.
 * The properties command on a selected news download opens a read-only news properties dialog. The
 * File menu's explorer action opens the NNTP explorer. Each test calls the fixture's Open before
 * it touches window or sucker.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <string>

#include "engine/ClassDNntp.h"
#include "ui/FormNntpExplorer.h"
#include "ui/MainActions.h"
#include "ui/NewsProperties.h"
#include "ui/WindowFixture.h"

namespace {

class NewsListTest : public WindowFixture {};

// The properties command on the news list opens the news dialog, read-only, in the window's
// language.
TEST_F(NewsListTest, ShowsTheRecordAndNoProject) {
  Open("<MaxNntpFiles>0</MaxNntpFiles>\r\n<Language>French</Language>\r\n");
  TSDownload* d = sucker->AddDownload("news://alt.test/42");
  ASSERT_NE(dynamic_cast<TSDNntp*>(d), nullptr);
  d->SetSize(2048);
  Select({d});
  window->ShowProperties();
  TfoNewsProperties* dialog = window->findChild<TfoNewsProperties*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Propriétés du téléchargement de news"));
  // Finds the line edit named "ed" plus the given name, so "Url" finds edUrl; a missing one fails
  // the expectation and returns null.
  const auto field = [&](const char* name) {
    auto* edit = dialog->findChild<QLineEdit*>(QString("ed") + name);
    EXPECT_NE(edit, nullptr) << name;
    return edit;
  };
  EXPECT_EQ(field("Url")->text(), "news://alt.test/42");
  EXPECT_EQ(field("File")->text().toStdString(), d->Filename);
  // Compared with the program's own formatter, so the check does not depend on how 2048 bytes is
  // written.
  EXPECT_EQ(field("Size")->text().toStdString(), TSucker::FormatSizeOrZero(2048));
  EXPECT_FALSE(field("Added")->text().isEmpty());
  EXPECT_TRUE(field("Url")->isReadOnly());
  EXPECT_FALSE(field("Project")->isEnabled());
  dialog->close();
}

// The File menu opens an explorer in the window's language, which lists nothing until a group
// is chosen.
TEST_F(NewsListTest, TheMenuOpensTheNntpExplorer) {
  Open("<Language>French</Language>\r\n");
  window->Actions().NntpExplorer->trigger();
  auto* explorer = window->findChild<TfoNntpExplorer*>();
  ASSERT_NE(explorer, nullptr);
  EXPECT_TRUE(explorer->isVisible());
  EXPECT_EQ(explorer->windowTitle(), "Explorateur NNTP");
  EXPECT_EQ(explorer->actCheckAll->text(), "&Tout cocher");
  // Refresh stays disabled because no group is chosen yet.
  EXPECT_FALSE(explorer->actRefresh->isEnabled());
  explorer->close();
}

}  // namespace
