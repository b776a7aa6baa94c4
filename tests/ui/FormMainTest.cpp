/*
 * Exercises the main window's download lists, history views, menus and commands against the
 * controller `sucker`, with each URL pointing at port 1 of the local host. Tests add downloads and
 * history entries through the controller and check the rows, states, captions and status text the
 * window shows. Before a command they preset the fixture fields `answer`, `tick`, `chosen` and
 * `typed`, which supply the replies to questions, check boxes, file choices and typed text. After
 * it they read `asked`, `boxes` and `informed` for what the window asked or told.
 */
#include "ui/FormMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

#include "capture/HeadlessHost.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "core/XuXml.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDownload.h"
#include "history/ClassHistory.h"
#include "platform/HandOverMessage.h"
#include "ui/DownloadList.h"
#include "ui/FormSearch.h"
#include "ui/HistoryList.h"
#include "ui/MainActions.h"
#include "ui/NewJobWizard.h"
#include "ui/WindowFixture.h"

namespace {

using K = THistoryFilter::TKind;

// Reads the row's state code stored under kStateRole in column 0; -1 means the download has no row
// in this list.
int State(TDownloadList& list, const TSDownload& d) {
  QTreeWidgetItem* row = list.Row(d.Id);
  return row ? row->data(0, TDownloadList::kStateRole).toInt() : -1;
}

class FormMainTest : public WindowFixture {
 protected:
  void SetUp() override { Open(); }

  // Queues a download through the controller and records a failure if none came back; callers
  // still receive the null pointer.
  TSDownload* Add(const std::string& url, const std::string& referer = "") {
    TSDownload* d = sucker->AddDownload(url, referer);
    EXPECT_NE(d, nullptr) << url;
    return d;
  }

  // A history entry as a finished download leaves it, announced to the window.
  TSHistoryItem& Entry(const std::string& file, double date, int32_t category = 0) {
    TSHistoryItem& entry = sucker->History.Add();
    entry.Url = "http://127.0.0.1:1/" + file;
    // 2048 bytes show as "2.0 KB" in the history list, as checked in the day, week and month test.
    entry.Size = 2048;
    entry.Cat = category;
    entry.SetFilename(DownloadDir() + file);
    entry.SetDate(date);
    return entry;
  }

  // The one window of that name the main window opened, shown; null (and a failure) otherwise.
  template <class TForm>
  TForm* TheOpen(const char* name) {
    const QList<QWidget*> opened = window->findChildren<QWidget*>(QString::fromLatin1(name));
    EXPECT_EQ(opened.size(), 1) << name;
    // dynamic_cast gives null if the single window has another type, which the next check reports.
    auto* form = opened.size() == 1 ? dynamic_cast<TForm*>(opened[0]) : nullptr;
    EXPECT_TRUE(form && form->isVisible()) << name;
    return form;
  }

  // Column 0 of each top-level history row, in display order.
  std::vector<std::string> HistoryFiles() {
    std::vector<std::string> files;
    QTreeWidget& list = window->HistoryList();
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      files.push_back(list.topLevelItem(i)->text(0).toStdString());
    return files;
  }
};

TEST_F(FormMainTest, RowsFollowTheStatusOfTheirDownload) {
  struct Case {
    const char* what;
    uint8_t status;
    bool resumable;
    int state;  // -1: the row is gone
  };
  const Case cases[] = {
      {"waiting", dsWaiting, true, 3},
      {"active and resumable", dsActive, true, 0},
      {"active, cannot resume", dsActive, false, 5},
      {"paused", dsPaused, true, 2},
      {"failed on its own: stays", dsFailed, true, 1},
      {"done: leaves", dsDone, true, -1},
      {"cancelled: leaves", dsCancelled, true, -1},
  };
  // n numbers the files so each case gets its own URL; the done case is the sixth, which makes it
  // file-6.bin.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "file-" + std::to_string(++n) + ".bin";
    const std::string url = "http://127.0.0.1:1/" + name;
    TSDownload* d = Add(url);
    d->Filename = DownloadDir() + name;
    // Each new download starts waiting, which is row state 3, before its status is changed.
    ASSERT_EQ(State(window->HttpList(), *d), 3) << c.what;
    // The id is kept in its own string to look the row up after the status change.
    const std::string id = d->Id;
    d->Resumable = c.resumable;
    // Waiting is already the starting status, so SetStatus is skipped for it.
    if (c.status != dsWaiting) d->SetStatus(c.status);
    QTreeWidgetItem* row = window->HttpList().Row(id);
    if (c.state < 0) {
      EXPECT_EQ(row, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(row, nullptr) << c.what;
    EXPECT_EQ(row->data(0, TDownloadList::kStateRole).toInt(), c.state) << c.what;
    // Column 1 holds the file name and column 7 the URL.
    EXPECT_EQ(row->text(1).toStdString(), name) << c.what;
    EXPECT_EQ(row->text(7).toStdString(), url) << c.what;
  }
  // The finished one went to the history, and its end to the status bar.
  EXPECT_EQ(HistoryFiles(), std::vector<std::string>{"file-6.bin"});
  // Status bar panel 4 names the file that finished.
  EXPECT_EQ(window->PanelText(4).toStdString(), "Finished file-6.bin");
}

TEST_F(FormMainTest, CellsShowSizeProgressAndEachProtocolHasItsList) {
  TSDownload* http = Add("http://127.0.0.1:1/a.iso");
  http->SetSize(4000);
  http->SetProgress(1000);
  QTreeWidgetItem* row = window->HttpList().Row(http->Id);
  // 4000 bytes show as "3.9 KB" (4000 / 1024 ≈ 3.9). 1000 of 4000 is 25%, held both as text and as
  // the int 25 under Qt::UserRole.
  EXPECT_EQ(row->text(2), "3.9 KB");
  EXPECT_EQ(row->text(TDownloadList::kProgressColumn), "25%");
  EXPECT_EQ(row->data(TDownloadList::kProgressColumn, Qt::UserRole).toInt(), 25);
  EXPECT_EQ(row->text(4), "0 k");

  TSDownload* ftp = Add("ftp://127.0.0.1:1/b.iso");
  // An ftp URL gets a row in FtpList and none in HttpList.
  EXPECT_NE(window->FtpList().Row(ftp->Id), nullptr);
  EXPECT_EQ(window->HttpList().Row(ftp->Id), nullptr);
  TSDownload* news = Add("news://127.0.0.1:1/alt.test/");
  EXPECT_NE(window->NntpList().Row(news->Id), nullptr);
  // The news list has no URL column; the status column is last in each.
  EXPECT_EQ(window->NntpList().columnCount(), 8);
  EXPECT_EQ(window->HttpList().columnCount(), 9);
}

TEST_F(FormMainTest, CancelAsksOnlyWhenConfDownIsOn) {
  struct Case {
    bool confDown;
    bool answer;
    size_t questions;
    bool cancelled;
  };
  // Without ConfDown nothing is asked and the download goes. With it, one ConfCancel question is
  // asked and its answer decides.
  for (const Case& c :
       {Case{false, false, 0, true}, Case{true, false, 1, false}, Case{true, true, 1, true}}) {
    sucker->Options.ConfDown = c.confDown;
    answer = c.answer;
    asked.clear();
    TSDownload* d = Add("http://127.0.0.1:1/cancel.bin");
    const std::string id = d->Id;
    Select({d});
    window->CancelSelected();
    EXPECT_EQ(asked.size(), c.questions) << c.confDown;
    if (c.questions) {
      EXPECT_EQ(asked[0], Msg().ConfCancel);
    }
    // Cancelled means gone both from the scheduler and from the list.
    EXPECT_EQ(sucker->WebScheduler.Downloads.FindById(id) == nullptr, c.cancelled) << c.confDown;
    EXPECT_EQ(window->HttpList().Row(id) == nullptr, c.cancelled) << c.confDown;
  }
}

// Cancel says what becomes of the partial file and offers to delete it, ticked for a file in
// the download folder; the file goes only when the box is ticked.
TEST_F(FormMainTest, CancelKeepsThePartialFileUnlessAskedToDeleteIt) {
  struct Case {
    const char* language;
    const char* question;  // how the question begins
    const char* box;
    bool inDownloadDir;
    std::optional<bool> tick;
    bool shownTicked;
    bool kept;
  };
  // With no preset tick (nullopt) the box keeps its default, ticked only for a file in the
  // download folder, so the part file is deleted there and kept elsewhere. An explicit tick
  // overrides the default, as the second and fourth cases show.
  const Case cases[] = {
      {"English", "Cancel the selected download(s)?", "Also delete the partial file", true,
       std::nullopt, true, false},
      {"English", "Cancel the", "Also delete the partial file", true, false, true, true},
      {"French", "Annuler le ou les téléchargements", "Supprimer aussi le fichier partiel", false,
       std::nullopt, false, true},
      {"French", "Annuler le", "Supprimer aussi le fichier partiel", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.inDownloadDir ? " download folder" : " elsewhere"));
    window->SetLanguage(c.language);
    asked.clear();
    boxes.clear();
    tick = c.tick;
    TSDownload* d = Add("http://127.0.0.1:1/cancel.bin");
    // home.file("mine/") is a folder outside the download directory.
    const std::string folder = c.inDownloadDir ? DownloadDir() : home.file("mine/");
    d->Filename = folder + "cancel.bin";
    std::filesystem::create_directories(folder);
    // The expected part path is Filename plus ".part", as the exists check below spells out.
    WriteFileText(d->PartPath(), "partial");
    Select({d});
    window->CancelSelected();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind(c.question, 0), 0u) << asked[0];
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, c.box);
    EXPECT_EQ(boxes[0].second, c.shownTicked);
    EXPECT_EQ(std::filesystem::exists(folder + "cancel.bin.part"), c.kept);
    // The final file exists in no case, whether the part file was deleted or not.
    EXPECT_FALSE(std::filesystem::exists(folder + "cancel.bin"));
    // Removes the folder so the next case starts without a part file.
    std::filesystem::remove_all(folder);
  }
  window->SetLanguage("English");
}

TEST_F(FormMainTest, CommandsWithoutASelectionSayStatusSelect) {
  Add("http://127.0.0.1:1/unselected.bin");
  window->StartSelected();
  window->PauseSelected();
  window->CancelSelected();
  window->ShowHistory({K::All});
  window->HistoryDelete();
  // Start, Pause, Cancel and history Delete each need a selection and each informs StatusSelect
  // once, giving four messages. Showing the history informs nothing, and no question is asked.
  EXPECT_EQ(informed, std::vector<std::string>(4, Msg().StatusSelect));
  EXPECT_TRUE(asked.empty());
}

TEST_F(FormMainTest, PauseStartAndPriorityApplyToTheSelection) {
  TSDownload* a = Add("http://127.0.0.1:1/a.bin");
  TSDownload* b = Add("http://127.0.0.1:1/b.bin");
  Select({a});
  window->PauseSelected();
  EXPECT_EQ(a->Status, dsPaused);
  EXPECT_EQ(b->Status, dsWaiting);
  // A paused row has state 2.
  EXPECT_EQ(State(window->HttpList(), *a), 2);
  window->SetPriority(prTopMost);
  EXPECT_EQ(a->Priority, prTopMost);
  EXPECT_EQ(b->Priority, prNormal);
  // Start returns the paused download to waiting.
  window->StartSelected();
  EXPECT_EQ(a->Status, dsWaiting);
}

TEST_F(FormMainTest, GrxExportWritesRefererAndUserOnlyForTheDownloadThatHasThem) {
  TSDownload* full = Add("http://127.0.0.1:1/a.zip", "http://127.0.0.1:1/page.html");
  full->Login = "joe";
  full->Password = "secret";
  full->Filename = DownloadDir() + "a.zip";
  TSDownload* bare = Add("http://127.0.0.1:1/b.zip");
  bare->Filename = DownloadDir() + "b.zip";
  Select({full, bare});
  // `chosen` gives the file the export writes. `answer` false is the reply to the SaveOpenResult
  // question asked after saving.
  chosen = QString::fromStdString(home.file("list.grx"));
  answer = false;
  window->ExportSelected(QStringLiteral("GetRight File (*.grx)"));

  // Each download writes URL and File lines ending in CRLF. SourcePageURL, User and PassPlain
  // follow, in that order, only for the download that has a referer and a login.
  EXPECT_EQ(ReadFileText(home.file("list.grx")),
            "URL: http://127.0.0.1:1/a.zip\r\n"
            "File: " +
                DownloadDir() +
                "a.zip\r\n"
                "SourcePageURL: http://127.0.0.1:1/page.html\r\n"
                "User: joe\r\n"
                "PassPlain: secret\r\n"
                "URL: http://127.0.0.1:1/b.zip\r\n"
                "File: " +
                DownloadDir() + "b.zip\r\n");
  EXPECT_EQ(asked, std::vector<std::string>{Msg().SaveOpenResult});
}

TEST_F(FormMainTest, ExportIsOfferedOnlyForASelectionInTheHttpOrFtpList) {
  QAction* exportGrx = window->Actions().ExportGetright;
  TSDownload* news = Add("news://127.0.0.1:1/alt.test/");
  TSDownload* http = Add("http://127.0.0.1:1/a.bin");
  window->ShowPage(&window->HttpList());
  // With the HTTP list shown but nothing selected, export is disabled. A news selection or the
  // history view disables it again.
  EXPECT_FALSE(exportGrx->isEnabled());
  Select({http});
  EXPECT_TRUE(exportGrx->isEnabled());
  Select({news});
  EXPECT_FALSE(exportGrx->isEnabled());
  window->ShowHistory({K::All});
  EXPECT_FALSE(exportGrx->isEnabled());
}

// Week and month are compared without the year: December shows every December.
TEST_F(FormMainTest, HistoryViewsFilterByDayWeekMonthAndCategory) {
  Entry("2021-12-03.txt", EncodeDate(2021, 12, 3) + 0.5);
  Entry("2021-12-15.zip", EncodeDate(2021, 12, 15) + 0.5, 1002);
  Entry("2023-06-13.txt", EncodeDate(2023, 6, 13) + 0.5);
  Entry("2023-11-30.zip", EncodeDate(2023, 11, 30) + 0.5, 1002);
  Entry("2023-12-11.txt", EncodeDate(2023, 12, 11) + 0.1);
  Entry("2023-12-15.txt", EncodeDate(2023, 12, 15) + 0.2);
  // The list's Clock is fixed late on 15 December 2023, so Today, Week and Month are computed from
  // that date rather than the real one.
  window->HistoryList().Clock = [] { return EncodeDate(2023, 12, 15) + 0.75; };
  using Files = std::vector<std::string>;
  struct Case {
    THistoryFilter filter;
    Files shown;  // newest first
  };
  // Week keeps 2023-12-11, 2023-12-15 and 2021-12-15 but not 2021-12-03. Month adds 2021-12-03 but
  // not 2023-11-30. Category 1002 keeps the two .zip entries across years.
  const Case cases[] = {
      {{K::Today}, {"2023-12-15.txt"}},
      {{K::Week}, {"2023-12-15.txt", "2023-12-11.txt", "2021-12-15.zip"}},
      {{K::Month}, {"2023-12-15.txt", "2023-12-11.txt", "2021-12-15.zip", "2021-12-03.txt"}},
      {{K::Category, 1002}, {"2023-11-30.zip", "2021-12-15.zip"}},
      {{K::All},
       {"2023-12-15.txt", "2023-12-11.txt", "2023-11-30.zip", "2023-06-13.txt", "2021-12-15.zip",
        "2021-12-03.txt"}},
  };
  for (const Case& c : cases) {
    window->ShowHistory(c.filter);
    EXPECT_EQ(HistoryFiles(), c.shown) << static_cast<int>(c.filter.Kind);
  }
  // A new entry of another month does not show in this month's view.
  window->ShowHistory({K::Month});
  Entry("2024-01-02.txt", EncodeDate(2024, 1, 2));
  Entry("2022-12-31.txt", EncodeDate(2022, 12, 31));
  EXPECT_EQ(HistoryFiles().front(), "2022-12-31.txt");
  EXPECT_EQ(HistoryFiles().size(), 5u);
  EXPECT_EQ(window->HistoryList().topLevelItem(0)->text(2), "2.0 KB");
}

TEST_F(FormMainTest, HistoryDeleteAndClearAskAsConfigured) {
  Entry("one.txt", Now());
  Entry("two.txt", Now());
  Entry("three.txt", Now());
  window->ShowHistory({K::All});
  window->HistoryList().topLevelItem(0)->setSelected(true);  // three.txt, the newest

  sucker->Options.ConfHistory = false;
  // With ConfHistory off, the selected row goes at once, from the view and from History.
  window->HistoryDelete();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(HistoryFiles(), (std::vector<std::string>{"two.txt", "one.txt"}));
  EXPECT_EQ(sucker->History.Count(), 2);

  sucker->Options.ConfHistory = true;
  answer = false;
  // With `answer` false, both Delete and Clear are asked and refused, so History keeps its two
  // entries.
  window->HistoryList().topLevelItem(0)->setSelected(true);
  window->HistoryDelete();
  EXPECT_EQ(asked, std::vector<std::string>{Msg().ConfDelete});
  window->HistoryClear();
  EXPECT_EQ(asked.back(), Msg().ConfHistory);
  EXPECT_EQ(sucker->History.Count(), 2);

  answer = true;
  window->HistoryClear();
  EXPECT_EQ(sucker->History.Count(), 0);
  EXPECT_TRUE(HistoryFiles().empty());
}

TEST_F(FormMainTest, CheckForUpdateAndDownloadAgainQueueTheEntryAgain) {
  TSHistoryItem& entry = Entry("report.pdf", EncodeDate(2023, 3, 1));
  entry.Referer = "http://127.0.0.1:1/index.html";
  window->ShowHistory({K::All});
  window->HistoryList().topLevelItem(0)->setSelected(true);

  // Check for update queues an HTTP download carrying the entry's URL and referer, its date as
  // UpdateReference and its file name, claimed. Download again queues one with UpdateReference 0.
  window->HistoryCheckUpdate();
  ASSERT_EQ(sucker->WebScheduler.Downloads.Count(), 1);
  // static_cast relies on the entry's URL being http, which queues an HTTP download.
  auto& update = static_cast<TSDHttp&>(sucker->WebScheduler.Downloads.Item(0));
  EXPECT_EQ(update.Url, entry.Url);
  EXPECT_EQ(update.Referer, entry.Referer);
  EXPECT_EQ(update.UpdateReference, entry.Date);
  EXPECT_EQ(update.Filename, entry.Filename);
  EXPECT_TRUE(update.FileClaimed);

  window->HistoryDownloadAgain();
  ASSERT_EQ(sucker->WebScheduler.Downloads.Count(), 2);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Item(1).Url, entry.Url);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Item(1).UpdateReference, 0);
}

TEST_F(FormMainTest, RecentDownloadsListsTheNewestTenFilesAndDisablesMissingOnes) {
  QMenu* recent = window->Actions().Recent;
  // Emitting aboutToShow makes the menu rebuild its actions, as opening it would; with an empty
  // history it holds one disabled "no recent" item.
  emit recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_EQ(recent->actions()[0]->text().toStdString(), Msg().MenuNoRecent);
  EXPECT_FALSE(recent->actions()[0]->isEnabled());

  // Twelve entries: the newest ten are listed, file11 first and file2 last. file11 is the one
  // written to disk, and it is enabled while file2 is not.
  for (int i = 0; i < 12; ++i) Entry("file" + std::to_string(i) + ".txt", Now());
  WriteFileText(DownloadDir() + "file11.txt", "here");
  emit recent->aboutToShow();
  const QList<QAction*> items = recent->actions();
  ASSERT_EQ(items.size(), 10);
  EXPECT_EQ(items[0]->text().toStdString(), DownloadDir() + "file11.txt");
  EXPECT_TRUE(items[0]->isEnabled());
  EXPECT_EQ(items[9]->text().toStdString(), DownloadDir() + "file2.txt");
  EXPECT_FALSE(items[9]->isEnabled());
}

TEST_F(FormMainTest, HandedOverUrlsAreAddedAndTheirListIsShown) {
  // MonitorExt is set to the handed URLs' extension, and MonitorPrompt is off.
  sucker->Options.MonitorExt = ".bin";
  sucker->Options.MonitorPrompt = false;
  THeadlessHost host(*sucker, window->Capture(), window->HandOverHandlers());
  window->ShowHistory({K::All});
  const std::string nzb = home.file("post.nzb");
  WriteFileText(nzb,
                "<nzb><file subject=\"a\"><segments><segment number=\"1\">1@x</segment>"
                "</segments></file></nzb>");
  const std::string malformed = home.file("malformed.nzb");
  WriteFileText(malformed, "<nzb><file subject=\"a\">");
  struct Case {
    std::string url;
    int reply;
    QWidget* page;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1/handed.bin", platform::kHandOverTaken, &window->HttpList()},
      {"ftp://127.0.0.1:1/handed.bin", platform::kHandOverTaken, &window->FtpList()},
      {"https://127.0.0.1:1/handed.bin", platform::kHandOverTaken, &window->HttpList()},
      // Not a scheme of ours: nothing changes.
      {"gopher://127.0.0.1:1/handed.bin", platform::kHandOverNotTaken, &window->HttpList()},
      // An NZB's files go to the news list; a malformed one adds nothing.
      {nzb, platform::kHandOverTaken, &window->NntpList()},
      {malformed, platform::kHandOverNotTaken, &window->NntpList()},
  };
  for (const Case& c : cases) {
    // Receive returns whether the URL was taken, and the window then shows the list the URL went
    // to, or keeps the one already shown.
    EXPECT_EQ(host.Receive(c.url), c.reply) << c.url;
    EXPECT_EQ(window->CurrentPage(), c.page) << c.url;
  }
  // http and https give the two HTTP rows, gopher adds nothing, and the NZB's single file gives
  // one news row.
  EXPECT_EQ(window->HttpList().topLevelItemCount(), 2);
  EXPECT_EQ(window->FtpList().topLevelItemCount(), 1);
  EXPECT_EQ(window->NntpList().topLevelItemCount(), 1);
}

// File > Import > From an NZB File: its files to the news list; a malformed one is told.
TEST_F(FormMainTest, ImportingAnNzbAddsItsFilesOrSaysWhyNot) {
  const std::string nzb = home.file("imported.nzb");
  WriteFileText(nzb,
                "<nzb><file subject=\"a\"><segments><segment number=\"1\">1@x</segment>"
                "</segments></file><file subject=\"b\"><segments><segment number=\"1\">"
                "2@x</segment></segments></file></nzb>");
  chosen = QString::fromStdString(nzb);
  window->Actions().ImportNzb->trigger();
  // Two file elements give two news downloads and no message.
  EXPECT_EQ(sucker->NntpScheduler.Downloads.Count(), 2);
  EXPECT_TRUE(informed.empty());
  const std::string malformed = home.file("malformed.nzb");
  WriteFileText(malformed, "<nzb><file subject=\"a\">");
  chosen = QString::fromStdString(malformed);
  window->Actions().ImportNzb->trigger();
  EXPECT_EQ(sucker->NntpScheduler.Downloads.Count(), 2);
  ASSERT_EQ(informed.size(), 1u);
  // The message for the malformed file begins with its path and ": ".
  EXPECT_EQ(informed[0].rfind(malformed + ": ", 0), 0u) << informed[0];
}

TEST_F(FormMainTest, QuickDownloadTrimsTheUrlAndShowsItsList) {
  window->ShowHistory({K::All});
  // With no typed text, QuickDownload adds nothing and the history view stays shown.
  typed.reset();
  window->QuickDownload();
  EXPECT_EQ(window->CurrentPage(), &window->HistoryList());

  // Surrounding spaces are trimmed before the URL is queued in the FTP scheduler.
  typed = QStringLiteral("  ftp://127.0.0.1:1/quick.bin ");
  window->QuickDownload();
  ASSERT_EQ(sucker->FtpScheduler.Downloads.Count(), 1);
  EXPECT_EQ(sucker->FtpScheduler.Downloads.Item(0).Url, "ftp://127.0.0.1:1/quick.bin");
  EXPECT_EQ(window->CurrentPage(), &window->FtpList());
}

TEST_F(FormMainTest, StatusBarAndTrayHintCountPendingDownloadsAndTheTotal) {
  Add("http://127.0.0.1:1/a.bin");
  Add("ftp://127.0.0.1:1/b.bin");
  sucker->Options.DownloadSize = 5000;
  // ResetCounter zeroes DownloadSize, set to 5000 just before, and refreshes the panels; Files
  // counts both pending downloads, HTTP and FTP together.
  window->ResetCounter();
  EXPECT_EQ(window->PanelText(0), "Speed: 0 k");
  EXPECT_EQ(window->PanelText(2), "Files: 2");
  EXPECT_EQ(window->PanelText(3), "Total: 0 k");
  EXPECT_EQ(sucker->Options.DownloadSize, 0);
  EXPECT_EQ(window->TrayHint(), "Morvex - 2 Downloads (0 k)");
}

TEST_F(FormMainTest, ColumnWidthsAreStoredAndComeBack) {
  window->HttpList().setColumnWidth(1, 222);
  window->HistoryList().setColumnWidth(1, 133);
  window->StoreColumns();
  const TXuXmlElem* http = sucker->Columns.Elems().Find("Http");
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->Props().ReadInt64("Col1", 0), 222);
  // Col7 is stored as well, though only Col1 was changed.
  EXPECT_NE(http->Props().Find("Col7"), nullptr);
  for (const char* list : {"Ftp", "Nntp", "Projects", "History"})
    EXPECT_NE(sucker->Columns.Elems().Find(list), nullptr) << list;

  // Only the window is rebuilt; the widths come back from the controller's Columns.
  window.reset();
  OpenWindow();
  EXPECT_EQ(window->HttpList().columnWidth(1), 222);
  EXPECT_EQ(window->HistoryList().columnWidth(1), 133);
}

TEST_F(FormMainTest, SwitchesGoThroughTheController) {
  int changed = 0;
  // The original hook is wrapped so options still apply while each call is counted; the four
  // triggers give four calls.
  const auto applied = sucker->Hooks.OnOptionsChanged;
  sucker->Hooks.OnOptionsChanged = [&] {
    ++changed;
    applied();
  };
  TMainActions& a = window->Actions();
  a.SpeedHttp->trigger();
  EXPECT_TRUE(sucker->Options.WebSpeedLimit);
  EXPECT_TRUE(sucker->WebScheduler.SpeedLimit);
  a.SpeedFtp->trigger();
  EXPECT_TRUE(sucker->FtpScheduler.SpeedLimit);
  a.Sounds->trigger();
  // The Sounds check mark and NoSound are kept opposite.
  EXPECT_EQ(sucker->Options.NoSound, !a.Sounds->isChecked());
  const bool grids = sucker->Options.ShowGrids;
  a.ShowGrids->trigger();
  EXPECT_NE(sucker->Options.ShowGrids, grids);
  EXPECT_EQ(a.ShowGrids->isChecked(), sucker->Options.ShowGrids);
  EXPECT_EQ(changed, 4);
}

// Language files and stored toolbars name the commands: each bears its name.
TEST_F(FormMainTest, EveryCommandBearsItsName) {
  const QString names =
      "actProjects actWeb actNewJob actFile actNewsgroups actHelp actSupport actAbout actNews "
      "actPopupHExecute actPopupHBrowse actPopupHDelete actOptions actPopupHPriority "
      "actPopupHPriorityIdle actPopupHPriorityBelowNormal actPopupHPriorityNormal "
      "actPopupHPriorityAboveNormal actPopupHPriorityTopMost actPopupHProperties actPopupHSurfTo "
      "actPopupHCopyUrl actDownloadPlay actDownloadPause actDownloadStop actShowGrids actSounds "
      "actMonitoring actBrowseDownload actFileExit actRestore actFilterBanner actOutlookBar "
      "actCopy actMinimize actClosePopup actPopupHCheckUpdate actPopupHDownloadAgain "
      "actVisitSite actOpenProject actSaveProjects actFtpExplorer actHttpExplorer "
      "actNNTPExplorer actPopupExplorer actPopupNetscape actPopupOpera actImportGetright "
      "actExportGetright actExportHtml actExportList actExportCsv actExportXml actSelectAll "
      "actImportList actImportXML actNewGrab actDownloadWebsite actDownloadFtp actDownloadNNTP "
      "actDownloadBatch actSearch actReset actSearchFile actSearchMusic actSearchVideo "
      "actSearchImages actDropTarget actSpeedHttp actSpeedFtp actSpeedNntp actHistoryToday "
      "actHistoryWeek actHistoryMonth actHistoryAll actPopupHSurfToReferer actPopupHCopyReferer "
      "actHistoryEdit actShowStats actLargeIcons actToolbarCust actEnglish actFrench "
      "actClearHistory actQuickDown";
  for (const QString& name : names.split(QLatin1Char(' '))) {
    EXPECT_NE(window->findChild<QAction*>(name), nullptr) << name.toStdString();
  }
}

TEST_F(FormMainTest, PopupKillerSwitchesSetTheirBrowsersOption) {
  TMainActions& a = window->Actions();
  struct Case {
    QAction* action;
    // Pointer to a bool member of TSOptions, so one loop covers the three switches.
    bool TSOptions::*option;
  };
  const Case cases[] = {{a.PopupExplorer, &TSOptions::PopupExplorer},
                        {a.PopupNetscape, &TSOptions::PopupNetscape},
                        {a.PopupOpera, &TSOptions::PopupOpera}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action->objectName().toStdString());
    const bool before = sucker->Options.*c.option;
    EXPECT_EQ(c.action->isChecked(), before);
    c.action->trigger();
    EXPECT_NE(sucker->Options.*c.option, before);
    EXPECT_EQ(c.action->isChecked(), sucker->Options.*c.option);
    // The options dialog's change shows on the menu too.
    sucker->ChangeOptions([&](TSOptions& o) { o.*c.option = before; });
    EXPECT_EQ(c.action->isChecked(), before);
  }
}

TEST_F(FormMainTest, SearchByKindOpensTheSearchOnItsType) {
  TMainActions& a = window->Actions();
  const std::pair<QAction*, QString> cases[] = {{a.SearchFile, QStringLiteral("File")},
                                                {a.SearchMusic, QStringLiteral("MP3/Sound")},
                                                {a.SearchVideo, QStringLiteral("Video")},
                                                {a.SearchImages, QStringLiteral("Picture")}};
  for (const auto& [action, type] : cases) {
    SCOPED_TRACE(type.toStdString());
    action->trigger();
    auto* search = TheOpen<TfoSearch>("foSearch");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->AsBox->currentText(), type);
    // Deleted so the next case finds exactly one foSearch window.
    delete search;
  }
}

TEST_F(FormMainTest, NewJobCommandsOpenTheWizardOnTheirJob) {
  TMainActions& a = window->Actions();
  const std::pair<QAction*, TfoNewJob::TPage> cases[] = {{a.NewJob, TfoNewJob::pgChoose},
                                                         {a.NewGrab, TfoNewJob::pgSingle},
                                                         {a.DownloadWebsite, TfoNewJob::pgWebStart},
                                                         {a.DownloadFtp, TfoNewJob::pgFtpStart},
                                                         {a.DownloadNntp, TfoNewJob::pgNewsGroups}};
  for (const auto& [action, page] : cases) {
    SCOPED_TRACE(action->objectName().toStdString());
    action->trigger();
    auto* wizard = TheOpen<TfoNewJob>("foNewJob");
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->Page(), page);
    // The choice of job stays one step back.
    wizard->GoBack();
    EXPECT_EQ(wizard->Page(), TfoNewJob::pgChoose);
    // Deleted so the next case finds exactly one foNewJob window.
    delete wizard;
  }
}

TEST_F(FormMainTest, CloseThisMenuClosesTheTrayMenu) {
  TMainActions& a = window->Actions();
  ASSERT_TRUE(a.Tray->actions().contains(a.ClosePopup));
  // Shown at a fixed point so the menu is visible before the close command.
  a.Tray->popup(QPoint(10, 10));
  ASSERT_TRUE(a.Tray->isVisible());
  a.ClosePopup->trigger();
  EXPECT_FALSE(a.Tray->isVisible());
}

TEST_F(FormMainTest, LanguagesReplaceTheCaptionsAndComeBack) {
  QAction* start = window->Actions().DownloadPlay;
  ASSERT_EQ(start->text(), "&Start Selected(s)");
  window->SetLanguage("French");
  EXPECT_EQ(sucker->Options.Language, "French");
  EXPECT_NE(start->text(), "&Start Selected(s)");
  EXPECT_NE(window->HttpList().headerItem()->text(1), "File");
  EXPECT_TRUE(window->Actions().French->isChecked());
  // Messages switch too: the French ConfDelete lacks the English "Do you".
  EXPECT_EQ(Msg().ConfDelete.find("Do you"), std::string::npos);

  // An unknown language changes nothing: French stays in the options and stays checked in the
  // menu.
  window->SetLanguage("Klingon");
  EXPECT_EQ(sucker->Options.Language, "French");
  EXPECT_TRUE(window->Actions().French->isChecked());

  window->SetLanguage("English");
  EXPECT_EQ(start->text(), "&Start Selected(s)");
  EXPECT_EQ(window->HttpList().headerItem()->text(1), "File");
  EXPECT_EQ(Msg().ConfDelete, "Do you really want to DELETE the selected item(s)?");
}

// A command the language files leave out stays English in a French window.
TEST_F(FormMainTest, BothLanguageFilesNameEveryCommand) {
  for (const char* language : {"English", "French"}) {
    TXuXml file;
    file.LoadFromFile(std::string(MORVEX_RESOURCES_DIR) + "/Languages/" + language + ".xml");
    const TXuXmlElem* section = file.Root().Elems().Find("foMain");
    ASSERT_NE(section, nullptr) << language;
    for (const QAction* action : window->findChildren<QAction*>()) {
      const std::string name = action->objectName().toStdString();
      // Each action whose name starts with "act" must have an element of that name under foMain in
      // each language file.
      if (name.starts_with("act")) {
        EXPECT_NE(section->Elems().Find(name), nullptr) << language << " " << name;
      }
    }
  }
}

}  // namespace
