/*
 * Tests the main window's information windows on a window with two categories, Archives (1005) and
 * Music (1006), and one history entry in each. Files opened by commands are recorded in opened
 * instead of going to the desktop. The categories dialog stages additions, renames and deletions,
 * and only Ok applies them to the categories, the history entries, the side bar and the saved
 * options. Further tests cover the statistics and about texts in two languages, help per language,
 * and whether vendor and news commands are offered. The last test checks how TVendorPages builds
 * its query strings.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

#include "core/Messages.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryCats.h"
#include "ui/FormAbout.h"
#include "ui/FormCategories.h"
#include "ui/FormStatistics.h"
#include "ui/MainActions.h"
#include "ui/ProgramVersion.h"
#include "ui/Screenshot.h"
#include "ui/SideBar.h"
#include "ui/VendorPages.h"
#include "ui/WindowFixture.h"

namespace {

// The Ids here are the ones SetUp gives the two history entries.
const char* const kCategories =
    "<HistoryCats>\r\n"
    "  <Category Name=\"Archives\" Small=\"\" Large=\"\" Extensions=\".zip,.rar\" Auto=\"0\" "
    "Id=\"1005\"/>\r\n"
    "  <Category Name=\"Music\" Small=\"\" Large=\"\" Extensions=\".mp3\" Auto=\"0\" "
    "Id=\"1006\"/>\r\n"
    "</HistoryCats>\r\n";

// The main window with two categories and a history entry in each, its commands answered by
// the test: files go to a recorded opener instead of the desktop.
class InfoWindowsTest : public WindowFixture {
 protected:
  void SetUp() override {
    Open(std::string("<MaxWebFiles>0</MaxWebFiles>\r\n") + kCategories);
    // Records each path and reports success, so tests can compare opened files and nothing
    // launches.
    sucker->Outputs.OpenFile = [this](const std::string& path) {
      opened.push_back(path);
      return true;
    };
    zip = &Entry("a.zip", 1005);
    mp3 = &Entry("b.mp3", 1006);
  }

  TSHistoryItem& Entry(const std::string& file, int32_t category) {
    TSHistoryItem& entry = sucker->History.Add();
    entry.Url = "http://127.0.0.1:1/" + file;
    entry.Cat = category;
    entry.SetFilename(DownloadDir() + file);
    return entry;
  }

  // Reads the categories the program holds, not the dialog's list, so staged edits don't show
  // here.
  std::vector<std::string> CategoryNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < sucker->Categories.Count(); ++i)
      names.push_back(sucker->Categories.Items(i)->Name);
    return names;
  }

  // The buttons of the side bar's History section after the four filters.
  std::vector<std::string> SideBarCategories() const {
    auto* bar = window->findChild<TSideBar*>();
    std::vector<std::string> names;
    for (int i = 0; i < bar->count(); ++i) {
      if (bar->itemText(i) != "&History") continue;
      const auto buttons = bar->widget(i)->findChildren<QToolButton*>();
      // Starts at index 4, skipping the filter buttons by position alone.
      for (qsizetype b = 4; b < buttons.size(); ++b)
        names.push_back(buttons[b]->text().toStdString());
    }
    return names;
  }

  std::vector<std::string> opened;
  TSHistoryItem* zip = nullptr;
  TSHistoryItem* mp3 = nullptr;
};

TEST_F(InfoWindowsTest, CategoriesDialogAddsRenamesAndDeletesOnOkOnly) {
  ASSERT_EQ(SideBarCategories(), (std::vector<std::string>{"Archives", "Music"}));
  // A QPointer goes null if the dialog is deleted, which the end of the test allows for.
  QPointer<TfoCategories> dialog = window->EditCategories();
  ASSERT_EQ(dialog->List->count(), 2);
  EXPECT_EQ(dialog->Extensions->text(), ".zip,.rar");

  // An empty or cancelled name adds nothing; a name adds a category with placeholder extensions.
  for (std::optional<QString> answer : {std::optional<QString>(), std::optional<QString>("  ")}) {
    dialog->Prompts.AskText = [answer](const QString&, const QString&) { return answer; };
    dialog->AddCategory();
    EXPECT_EQ(dialog->List->count(), 2);
  }
  dialog->Prompts.AskText = [](const QString&, const QString&) {
    return std::optional<QString>("Pictures");
  };
  dialog->AddCategory();
  ASSERT_EQ(dialog->List->count(), 3);
  EXPECT_EQ(dialog->List->currentRow(), 2);
  // The new category is selected and given placeholder extensions, so the fields edited below
  // belong to it.
  EXPECT_EQ(dialog->Extensions->text(), ".abc,.def,.ghi");
  dialog->Extensions->setText(".png,.jpg");
  dialog->AutoOpen->setChecked(true);
  dialog->Dir->setText(QString::fromStdString(home.file("pictures")));
  // Renamed in place; an empty name is refused.
  dialog->List->item(0)->setText("Packed");
  // An empty rename is refused: the item keeps "Pictures".
  dialog->List->item(2)->setText("");
  EXPECT_EQ(dialog->List->item(2)->text(), "Pictures");
  // Music goes.
  dialog->List->setCurrentRow(1);
  dialog->RemoveCategory();
  ASSERT_EQ(dialog->List->count(), 2);
  // Nothing changes before Ok.
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"Archives", "Music"}));
  EXPECT_EQ(mp3->Cat, 1006);

  // Music's view is shown before Ok, to check that deleting Music moves the window to All Files.
  window->ShowHistory({THistoryFilter::TKind::Category, 1006});
  dialog->Ok->click();
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"Packed", "Pictures"}));
  const TSHistoryCategory& pictures = *sucker->Categories.Items(1);
  EXPECT_EQ(pictures.Extensions, ".png,.jpg");
  EXPECT_TRUE(pictures.Auto);
  // The folder is stored with a trailing slash.
  EXPECT_EQ(pictures.Dir, home.file("pictures") + "/");
  EXPECT_EQ(sucker->Categories.Items(0)->Extensions, ".zip,.rar");
  // The deleted category's entry lost it; the other kept its own.
  EXPECT_EQ(mp3->Cat, 0);
  EXPECT_EQ(zip->Cat, 1005);
  // The side bar follows, and the deleted category's view gave way to All Files.
  EXPECT_EQ(SideBarCategories(), (std::vector<std::string>{"Packed", "Pictures"}));
  EXPECT_TRUE(window->Actions().HistoryAll->isChecked());
  // Kept with the options.
  sucker->SaveNow();
  const std::string saved = ReadFileText(home.file("options.xml"));
  EXPECT_NE(saved.find("Name=\"Pictures\""), std::string::npos);
  EXPECT_EQ(saved.find("Name=\"Music\""), std::string::npos);
  // Lets a queued close or deletion of the dialog take effect before it is checked.
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(InfoWindowsTest, CancelledCategoriesDialogChangesNothing) {
  QPointer<TfoCategories> dialog = window->EditCategories();
  dialog->Prompts.AskText = [](const QString&, const QString&) {
    return std::optional<QString>("Pictures");
  };
  dialog->AddCategory();
  dialog->List->setCurrentRow(0);
  dialog->Extensions->setText(".tgz");
  dialog->List->item(0)->setText("Packed");
  dialog->List->setCurrentRow(1);
  dialog->RemoveCategory();
  // Cancel discards the added, renamed, edited and removed categories alike.
  dialog->Cancel->click();
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"Archives", "Music"}));
  EXPECT_EQ(sucker->Categories.Items(0)->Extensions, ".zip,.rar");
  EXPECT_EQ(mp3->Cat, 1006);
  EXPECT_EQ(SideBarCategories(), (std::vector<std::string>{"Archives", "Music"}));
}

TEST_F(InfoWindowsTest, StatisticsShowTheCounters) {
  struct Case {
    int64_t downloaded;
    const char* text;
  };
  sucker->StatPopups = 7;
  sucker->StatAds = 12;
  sucker->StatSpams = 3;
  for (const Case& c :
       {Case{0, "You have downloaded 0 KB"}, Case{3 << 20, "You have downloaded 3.0 MB"}}) {
    sucker->Options.DownloadSize = c.downloaded;
    QPointer<TfoStatistics> statistics = window->ShowStatistics();
    // The statistics window is listed among the open forms while shown.
    EXPECT_NE(std::ranges::find(TSForm::OpenForms(), statistics.data()), TSForm::OpenForms().end());
    EXPECT_EQ(statistics->Downloaded->text(), c.text);
    EXPECT_EQ(statistics->Popups->text(), "You escaped 7 popups");
    EXPECT_EQ(statistics->Ads->text(), "You have not seen 12 banners");
    EXPECT_EQ(statistics->Spams->text(), "You have not received 3 spams");
    statistics->close();
  }
  window->SetLanguage("French");
  QPointer<TfoStatistics> french = window->ShowStatistics();
  // The same 3 MiB in French uses "Mo" as the unit.
  EXPECT_EQ(french->Downloaded->text(), "Vous avez téléchargé 3.0 Mo");
  EXPECT_NE(french->windowTitle(), "Statistics");
  french->close();
  window->SetLanguage("English");
}

TEST_F(InfoWindowsTest, AboutShowsTheVersionAndTheLicencesInTheLanguage) {
  QPointer<TfoAbout> about = window->ShowAbout();
  const QString text = about->Page->toPlainText();
  for (const QString& wanted :
       {QStringLiteral("Version ") + QString::fromStdString(ProgramVersion()),
        QStringLiteral("(Build ") + QString::fromStdString(ProgramVersion()) + ")",
        QStringLiteral("Qt ") + qVersion(), QStringLiteral("OpenSSL 3"), QStringLiteral("Expat 2."),
        QStringLiteral("Lesser General Public License"), QStringLiteral("Apache License 2.0"),
        QStringLiteral("PCRE2")}) {
    EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString() << " not in\n" << text.toStdString();
  }
  // The page must not contain a '%' character anywhere.
  EXPECT_FALSE(text.contains('%')) << text.toStdString();
  about->close();

  window->SetLanguage("French");
  QPointer<TfoAbout> french = window->ShowAbout();
  EXPECT_TRUE(french->Page->toPlainText().contains("Construit avec"));
  EXPECT_EQ(french->windowTitle(), "À propos de Morvex");
  french->close();
  window->SetLanguage("English");
}

TEST_F(InfoWindowsTest, WindowsTakeTheirTextsFromTheLanguage) {
  window->SetLanguage("French");
  QPointer<TfoCategories> categories = window->EditCategories();
  EXPECT_EQ(categories->windowTitle(), "Catégories");
  EXPECT_EQ(categories->AddButton->text(), "&Ajouter");
  EXPECT_EQ(categories->AutoOpen->text(), "Ouvrir automatiquement le fichier");
  categories->close();
  QPointer<TfoStatistics> statistics = window->ShowStatistics();
  EXPECT_EQ(statistics->windowTitle(), "Statistiques");
  statistics->close();
  EXPECT_EQ(window->Actions().ShowStats->text(), "S&tatistiques...");
  EXPECT_EQ(window->Actions().HistoryEdit->text(), "Modifier les &catégories...");
  window->SetLanguage("English");
  EXPECT_EQ(window->Actions().HistoryEdit->text(), "Edit &Categories...");
}

TEST_F(InfoWindowsTest, HelpOpensTheManualOfTheLanguage) {
  // Help opens index.html under the resources folder's Help directory for the current language,
  // through the recording opener.
  const std::string resources = MORVEX_RESOURCES_DIR;
  window->Actions().Help->trigger();
  window->SetLanguage("French");
  window->Actions().Help->trigger();
  window->SetLanguage("English");
  EXPECT_EQ(opened, (std::vector<std::string>{resources + "/Help/English/index.html",
                                              resources + "/Help/French/index.html"}));
  EXPECT_TRUE(informed.empty());
}

TEST_F(InfoWindowsTest, SupportAndWebsiteAreOfferedOnlyWithAnAddress) {
  // The shipped table names no vendor address.
  EXPECT_FALSE(window->Actions().Support->isEnabled());
  EXPECT_FALSE(window->Actions().VisitSite->isEnabled());
  // A home copy of the table gives them.
  WriteFileText(home.file("search-engines.xml"),
                "<?xml version=\"1.0\"?>\r\n<SearchEngines Version=\"1.0\">\r\n"
                " <Vendor News=\"\" Support=\"http://127.0.0.1:9/support\" Home=\"\"/>\r\n"
                "</SearchEngines>\r\n");
  // Rebuilt to read the home copy. Home is empty there, so VisitSite stays disabled while Support
  // is enabled.
  window.reset();
  OpenWindow();
  EXPECT_TRUE(window->Actions().Support->isEnabled());
  EXPECT_FALSE(window->Actions().VisitSite->isEnabled());
}

// Without an address the news page could only say so: the command and its buttons are hidden.
TEST_F(InfoWindowsTest, NewsIsOfferedOnlyWithAnAddress) {
  // Counts tool buttons bound to the News action that are not hidden.
  const auto newsButtonsShown = [this] {
    int shown = 0;
    for (QToolButton* button : window->findChildren<QToolButton*>()) {
      if (button->defaultAction() == window->Actions().News && !button->isHidden()) ++shown;
    }
    return shown;
  };
  for (const char* language : {"English", "French"}) {
    SCOPED_TRACE(language);
    // Each language is tried with no address and with one, and the window is rebuilt and shown
    // each time. An address must show both the action and at least one button, and no address must
    // show neither.
    for (const std::string news : {"", "http://127.0.0.1:9/news"}) {
      WriteFileText(home.file("search-engines.xml"),
                    "<?xml version=\"1.0\"?>\r\n<SearchEngines Version=\"1.0\">\r\n"
                    " <Vendor News=\"" +
                        news + "\"/>\r\n</SearchEngines>\r\n");
      window.reset();
      OpenWindow();
      window->SetLanguage(language);
      window->show();
      EXPECT_EQ(window->Actions().News->isVisible(), !news.empty()) << news;
      EXPECT_EQ(newsButtonsShown() > 0, !news.empty()) << news;
    }
  }
  window->SetLanguage("English");
}

// The pictures of the README (scripts/screenshots.sh runs this with MORVEX_SCREENSHOT_DIR).
TEST_F(InfoWindowsTest, Screenshots) {
  // 1536 MiB, that is 1.5 GiB.
  sucker->Options.DownloadSize = 1536ll << 20;
  sucker->StatPopups = 42;
  sucker->StatAds = 310;
  sucker->StatSpams = 17;
  QPointer<TfoStatistics> statistics = window->ShowStatistics();
  SaveScreenshot(*statistics, home.path(), "statistics.png");
  statistics->close();
  QPointer<TfoAbout> about = window->ShowAbout();
  SaveScreenshot(*about, home.path(), "about.png");
  about->close();
  QPointer<TfoCategories> categories = window->EditCategories();
  SaveScreenshot(*categories, home.path(), "categories.png");
  categories->close();
}

// Checks how TVendorPages builds query strings. Missing version parts become zero, so "1.2" gives
// release=0 and build=0. An address that already has a query gets '&' instead of '?'. An empty
// address yields an empty URL. The language is percent-encoded, so a space becomes %20.
TEST(VendorPagesTest, QueriesCarryTheLanguageAndTheVersion) {
  struct Case {
    const char* address;
    const char* version;
    const char* news;
  };
  const Case cases[] = {
      {"http://h/news", "2.5.1.40", "http://h/news?lang=French&major=2&minor=5&release=1&build=40"},
      {"http://h/news?site=m", "1.2",
       "http://h/news?site=m&lang=French&major=1&minor=2&release=0&build=0"},
      {"", "1.2.3.4", ""},
  };
  for (const Case& c : cases) {
    TVendorPages pages;
    pages.News = c.address;
    EXPECT_EQ(pages.NewsUrl("French", c.version), c.news) << c.address;
  }
  TVendorPages pages;
  EXPECT_EQ(pages.SupportUrl("English"), "");
  pages.Support = "https://h/help";
  EXPECT_EQ(pages.SupportUrl("Fran ais"), "https://h/help?lang=Fran%20ais");
}

}  // namespace
