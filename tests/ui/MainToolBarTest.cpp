/*
 * Covers the main window's toolbar: whether every command fits at the default window size in each
 * language and icon size, and how a customized layout is stored as comma-separated names under
 * Toolbar in registry.xml and read back at the next start. It also checks that layouts stored
 * under former command names are mapped and that Large Icons is a saved option. Tests seed the
 * registry with WriteRegistry before Open so the window reads it at start. They then read the bar
 * through TToolBarLayout::Read and the stored text through StoredToolbar. The customize dialog is
 * driven through its own methods and closed with accept or reject; only accept writes the layout.
 */
#include "ui/MainToolBar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionToolBox>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

#include "core/XuXml.h"
#include "ui/CustomizeToolbarDialog.h"
#include "ui/MainActions.h"
#include "ui/ToolBarLayout.h"
#include "ui/WindowFixture.h"

namespace {

class MainToolBarTest : public WindowFixture {
 protected:
  std::string Registry() const { return home.file("registry.xml"); }

  // The registry's document before the start: not a first launch, and the toolbar as given.
  void WriteRegistry(const std::string& toolbar) {
    WriteFileText(Registry(),
                  "<?xml version=\"1.0\"?>\r\n<Registry>\r\n <FirstLaunch>0</FirstLaunch>\r\n" +
                      toolbar + "</Registry>\r\n");
  }

  std::string StoredToolbar() const {
    TXuXml registry;
    registry.LoadFromFile(Registry());
    // FirstLaunch must still be there, which shows that storing the toolbar rewrote the file
    // without losing its other entries.
    EXPECT_NE(registry.Root().Elems().Find("FirstLaunch"), nullptr);
    // "(none)" marks a missing Toolbar element, so a test can tell it apart from a stored layout.
    return registry.Root().Elems().ReadString("Toolbar", "(none)");
  }

  QStringList Shown() { return TToolBarLayout::Read(*window->Actions().ToolBar); }

  // Shows the window at its default size and lets it lay itself out.
  void ShowDefault() {
    window->resize(620, 450);
    window->show();
    // Five passes give the queued show, resize and layout events time to run before any geometry
    // is read.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
};

// The built-in layout, with "-" standing for a separator.
const QStringList kBuiltIn = {"actQuickDown",     "actCopy",         "-", "actDownloadPlay",
                              "actDownloadPause", "actDownloadStop", "-", "actPopupHProperties",
                              "actBrowseDownload"};

// The title as the style draws it: cut with "..." where it is wider than the room the tab
// leaves it (its contents less the label's margins, 4 before and 8 after).
bool TitleFits(const QAbstractButton& tab) {
  QStyleOptionToolBox option;
  option.initFrom(&tab);
  option.text = tab.text();
  const QRect contents = tab.style()->subElementRect(QStyle::SE_ToolBoxTabContents, &option, &tab);
  // elidedText returns the text unchanged only when it fits the width; 12 is the 4 plus 8 pixels
  // of label margin. Equality therefore means the title is not cut.
  return tab.fontMetrics().elidedText(tab.text(), Qt::ElideRight, contents.width() - 12) ==
         tab.text();
}

TEST_F(MainToolBarTest, AtTheDefaultSizeEveryCommandShowsAndNoSideBarTitleIsCut) {
  // Two languages times small and large icons make four runs. Each run opens its own sucker and
  // window with those options and drops them at the end.
  for (const char* language : {"English", "French"}) {
    for (bool large : {false, true}) {
      SCOPED_TRACE(std::string(language) + (large ? " large icons" : " small icons"));
      Open("<Language>" + std::string(language) + "</Language>\r\n<LargeIcons>" +
           (large ? "1" : "0") + "</LargeIcons>\r\n<MaxWebFiles>0</MaxWebFiles>\r\n");
      ShowDefault();
      QToolBar& bar = *window->Actions().ToolBar;
      EXPECT_EQ(bar.iconSize().width(),
                large ? TMainToolBar::kLargeIcons : TMainToolBar::kSmallIcons);
      // qt_toolbar_ext_button is the object name Qt gives the toolbar's overflow button, which
      // shows only when some commands do not fit.
      const auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
      ASSERT_NE(extension, nullptr);
      EXPECT_FALSE(extension->isVisible());
      for (QAction* action : bar.actions()) {
        if (action->isSeparator()) continue;
        QWidget* button = bar.widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
        // Besides being visible, each button must end within the bar's width.
        EXPECT_LE(button->geometry().right(), bar.width()) << action->objectName().toStdString();
      }
      // qt_toolbox_toolboxbutton is the object name QToolBox gives its tab buttons; finding them
      // by that name reaches the side bar's titles.
      const QList<QAbstractButton*> tabs =
          window->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
      EXPECT_GE(tabs.size(), 2);
      for (const QAbstractButton* tab : tabs) {
        EXPECT_TRUE(TitleFits(*tab)) << tab->text().toStdString() << " in " << tab->width();
      }
      // Both are dropped so the next run's Open builds them again with its own language and icon
      // size.
      window.reset();
      sucker.reset();
    }
  }
}

TEST_F(MainToolBarTest, TheLayoutIsKeptInTheRegistryFileAndComesBack) {
  // Unknown names, a doubled command and stray separators are left out.
  WriteRegistry(
      " <Toolbar>-,actSearch,actGone,actDownloadPlay,-,-,actSearch,actFileExit,-</Toolbar>\r\n");
  Open();
  // The cleanup drops the leading separator, actGone and the second actSearch, collapses the
  // doubled separator to one, and drops the trailing separator.
  EXPECT_EQ(Shown(), QStringList({"actSearch", "actDownloadPlay", "-", "actFileExit"}));

  TfoCustomizeToolbar* dialog = window->ToolBar().Customize(window.get());
  // The dialog's Shown list starts from the cleaned layout, so it has four entries.
  ASSERT_EQ(dialog->Shown->count(), 4);
  // Away with Exit, up with Start, in with Options after it.
  dialog->Shown->setCurrentRow(3);
  dialog->RemoveSelected();
  dialog->Shown->setCurrentRow(1);
  // Removing row 3 (actFileExit) leaves actSearch, actDownloadPlay, "-". Moving row 1 up by one
  // gives actDownloadPlay, actSearch, "-".
  dialog->Move(-1);
  const QList<QListWidgetItem*> options =
      dialog->Available->findItems(QStringLiteral("Options..."), Qt::MatchExactly);
  ASSERT_EQ(options.size(), 1);
  dialog->Available->clearSelection();
  options.front()->setSelected(true);
  dialog->AddSelected();
  EXPECT_EQ(dialog->Layout(), QStringList({"actDownloadPlay", "actOptions", "actSearch", "-"}));
  dialog->accept();
  // What shows and what is stored both lose the trailing separator that the dialog's list still
  // holds.
  EXPECT_EQ(Shown(), QStringList({"actDownloadPlay", "actOptions", "actSearch"}));
  EXPECT_EQ(StoredToolbar(), "actDownloadPlay,actOptions,actSearch");

  // The next start shows it again.
  window.reset();
  // The sucker is kept and only the window is rebuilt, so the layout comes back from the registry
  // file.
  OpenWindow();
  EXPECT_EQ(Shown(), QStringList({"actDownloadPlay", "actOptions", "actSearch"}));

  // Reset brings the built-in layout; Cancel keeps what was stored.
  dialog = window->ToolBar().Customize(window.get());
  dialog->Reset();
  EXPECT_EQ(dialog->Layout(), kBuiltIn);
  dialog->reject();
  // Reset changed only the dialog's list; after reject the stored text is still the last accepted
  // layout.
  EXPECT_EQ(StoredToolbar(), "actDownloadPlay,actOptions,actSearch");
  dialog = window->ToolBar().Customize(window.get());
  dialog->Reset();
  dialog->accept();
  EXPECT_EQ(Shown(), kBuiltIn);
  // Accepting the built-in layout writes it out as well, so Toolbar is present and parses back to
  // kBuiltIn.
  EXPECT_EQ(TToolBarLayout::FromText(StoredToolbar()), kBuiltIn);
}

TEST_F(MainToolBarTest, ALayoutStoredUnderTheFormerNamesOfCommandsStillShowsThem) {
  WriteRegistry(
      " <Toolbar>actPasteUrls,actMonitorClicks,-,actFilterBanners,actNntpExplorer</Toolbar>\r\n");
  Open();
  // Each former name maps to its current one, with the order and the separator kept.
  EXPECT_EQ(Shown(),
            QStringList({"actCopy", "actMonitoring", "-", "actFilterBanner", "actNNTPExplorer"}));
}

TEST_F(MainToolBarTest, WithoutAStoredLayoutTheBuiltInOneShows) {
  WriteRegistry("");
  Open();
  EXPECT_EQ(Shown(), kBuiltIn);
  // With no stored layout the start writes none either.
  EXPECT_EQ(StoredToolbar(), "(none)");
}

TEST_F(MainToolBarTest, LargeIconsSwitchesTheIconSizeAndIsAnOption) {
  Open();
  QAction& large = *window->Actions().LargeIcons;
  EXPECT_FALSE(large.isChecked());
  // Triggering the checkable action sets the option and resizes the bar's icons at once.
  large.trigger();
  EXPECT_TRUE(sucker->Options.LargeIcons);
  EXPECT_EQ(window->Actions().ToolBar->iconSize().width(), TMainToolBar::kLargeIcons);
  sucker->SaveNow();
  // SaveNow writes options.xml, where the true value is stored as -1.
  EXPECT_NE(ReadFileText(home.file("options.xml")).find("<LargeIcons>-1</LargeIcons>"),
            std::string::npos);
  // A second trigger turns both back to the small-icon state.
  large.trigger();
  EXPECT_FALSE(sucker->Options.LargeIcons);
  EXPECT_EQ(window->Actions().ToolBar->iconSize().width(), TMainToolBar::kSmallIcons);
}

}  // namespace
