#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

#include "capture/ClassCapture.h"
#include "engine/ClassDHttp.h"
#include "history/ClassHistory.h"
#include "ui/AddDialog.h"
#include "ui/AddFilterWindow.h"
#include "ui/AddUrlsWindow.h"
#include "ui/BatchWindow.h"
#include "ui/DownloadList.h"
#include "ui/DropWindow.h"
#include "ui/HistoryList.h"
#include "ui/MainActions.h"
#include "ui/RepeatDialog.h"
#include "ui/UrlDrop.h"
#include "ui/WindowFixture.h"

namespace {

class CaptureWindowsTest : public WindowFixture {
 protected:
  void SetUp() override {
    Open(
        "<MaxWebFiles>0</MaxWebFiles>\r\n<MaxFtpFiles>0</MaxFtpFiles>\r\n"
        "<MonitorPrompt>-1</MonitorPrompt>\r\n<MonitorExt>.zip</MonitorExt>\r\n"
        "<DropVisible>0</DropVisible>\r\n");
  }

  // Answers the next modal dialog of type T as `answer` says, once it is open.
  template <typename T>
  void WhenAsked(std::function<void(T&)> answer) {
    auto attempts = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    // The fixture owns the poller; the timers hold it weakly, so nothing outlives the test.
    polls_.push_back(poll);
    *poll = [answer, attempts, weak = std::weak_ptr<std::function<void()>>(poll)] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (auto* typed = dynamic_cast<T*>(dialog)) {
          answer(*typed);
          return;
        }
      }
      if (++*attempts >= 500) return;
      if (auto again = weak.lock()) QTimer::singleShot(10, *again);
    };
    QTimer::singleShot(0, *poll);
  }

  std::vector<std::shared_ptr<std::function<void()>>> polls_;

  std::vector<std::string> Listed() const {
    std::vector<std::string> urls;
    for (const TCatSucker* list : {&sucker->WebScheduler, &sucker->FtpScheduler}) {
      for (int i = 0; i < list->Downloads.Count(); ++i) urls.push_back(list->Downloads.Item(i).Url);
    }
    return urls;
  }

  const std::string zip = "http://127.0.0.1:1/f/a.zip";
};

struct AddCase {
  const char* button;
  int reply;
  bool added;
};

TEST_F(CaptureWindowsTest, TheAddDialogsButtonsDecide) {
  const AddCase cases[] = {{"Ok", 1, true}, {"Ignore", 1, false}, {"Cancel", 0, false}};
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.button);
    sucker->LastCapturedUrl.clear();
    QString proposed;
    WhenAsked<TfoAddDownload>([&](TfoAddDownload& d) {
      proposed = d.Filename->text();
      d.ChooseFile = [](const QString& path, const QString& extension) {
        EXPECT_EQ(extension, QStringLiteral("zip"));
        return path + QStringLiteral(".chosen");
      };
      d.Browse->click();
      d.Priority->setCurrentIndex(3);
      d.AutoStart->setChecked(false);
      d.Login->setText(QStringLiteral("me"));
      (c.button[0] == 'O' ? d.Ok : c.button[0] == 'I' ? d.Ignore : d.Cancel)->click();
    });
    EXPECT_EQ(window->Capture().HandleCapture(zip), c.reply);
    EXPECT_EQ(proposed.toStdString(), DownloadDir() + "a.zip");
    ASSERT_EQ(Listed().size(), c.added ? 1u : 0u);
    if (c.added) {
      TSDownload* d = sucker->WebScheduler.Downloads.FindByUrl(zip);
      EXPECT_EQ(d->Filename, DownloadDir() + "a.zip.chosen");
      EXPECT_TRUE(d->FileClaimed);
      EXPECT_EQ(d->Priority, 1000);
      EXPECT_EQ(d->Status, dsPaused);
      EXPECT_EQ(d->Login, "me");
      sucker->CancelDownloads({d});
    }
  }
}

TEST_F(CaptureWindowsTest, TheRepeatDialogOffersEachFormsChoices) {
  TSHistoryItem& entry = sucker->History.Add();
  entry.Url = zip;
  entry.Date = 45000;
  QStringList shown;
  WhenAsked<TfoRepeat>([&](TfoRepeat& d) {
    for (int i = 0; i < d.Choices->count(); ++i) shown << d.Choices->item(i)->text();
    d.Choices->setCurrentRow(2);
    d.Ok->click();
  });
  EXPECT_EQ(window->Capture().HandleCapture(zip), 0) << "Open in Browser";
  EXPECT_EQ(shown,
            (QStringList{"Check for Update", "Download Again", "Open in Browser", "Do nothing"}));
  sucker->History.RemoveEntry(entry, false);

  TSDownload* listed = sucker->AddDownload(zip);
  shown.clear();
  WhenAsked<TfoRepeat>([&](TfoRepeat& d) {
    for (int i = 0; i < d.Choices->count(); ++i) shown << d.Choices->item(i)->text();
    d.Ok->click();  // the first choice is preselected
  });
  EXPECT_EQ(window->Capture().HandleCapture(zip), 1);
  EXPECT_EQ(shown, (QStringList{"Increase Download Priority", "Open in Browser", "Do nothing"}));
  EXPECT_EQ(listed->Priority, 1000);

  WhenAsked<TfoRepeat>([](TfoRepeat& d) { d.reject(); });
  EXPECT_EQ(window->Capture().HandleCapture(zip), 1) << "closed: Do nothing";
  EXPECT_EQ(Listed().size(), 1u);
}

// Nobody clicked on a URL typed on the command line ("#" and the URL without a page), and the
// question says so; a click is still a click.
TEST_F(CaptureWindowsTest, TheRepeatDialogSpeaksOfAClickOnlyForAClick) {
  sucker->Options.MonitorPrompt = false;
  TSDownload* listed = sucker->AddDownload(zip);
  const struct {
    std::string text;
    QString said;
  } cases[] = {{"#\"" + zip + "\"", "You have asked for " + QString::fromStdString(zip)},
               {zip, "You have clicked on " + QString::fromStdString(zip)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QString text;
    WhenAsked<TfoRepeat>([&](TfoRepeat& d) {
      text = d.findChild<QLabel*>()->text();
      d.reject();
    });
    sucker->LastCapturedUrl.clear();
    EXPECT_EQ(window->Capture().HandleCapture(c.text), 1);
    EXPECT_TRUE(text.startsWith(c.said)) << text.toStdString();
  }
  sucker->CancelDownloads({listed});
}

TEST_F(CaptureWindowsTest, TheAddFilterWindowProposesAndRefusesWhatWouldFilterEverything) {
  EXPECT_EQ(window->Capture().HandleCapture("!1.2.3/"), 0);
  TfoAddFilter* filter = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = dynamic_cast<TfoAddFilter*>(widget)) filter = found;
  }
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->isVisible());
  EXPECT_EQ(filter->Pattern->text(), QStringLiteral("*"));
  filter->Ok->click();
  EXPECT_FALSE(filter->Reason->text().isEmpty());
  EXPECT_TRUE(filter->isVisible());
  EXPECT_EQ(sucker->Filters.Elems().Count(), 0);
  filter->Pattern->setText(QStringLiteral("*/ads/*"));
  filter->Ok->click();
  ASSERT_EQ(sucker->Filters.Elems().Count(), 1);
  EXPECT_EQ(sucker->Filters.Elems().Item(0).Props().ReadString("Value", ""), "*/ads/*");
}

TEST_F(CaptureWindowsTest, PasteUrlsOffersTheHrefOfAnAnchorLine) {
  QGuiApplication::clipboard()->setText(
      QStringLiteral("  <a class=\"x\" href=\"http://127.0.0.1:1/f/pasted.zip\"> pasted </a>  "));
  std::string offered;
  WhenAsked<TfoAddDownload>([&](TfoAddDownload& d) {
    offered = d.Url->text().toStdString();
    d.Ok->click();
  });
  window->ShowPage(&window->FtpList());
  window->Actions().PasteUrls->trigger();
  EXPECT_EQ(offered, "http://127.0.0.1:1/f/pasted.zip");
  EXPECT_EQ(Listed(), std::vector<std::string>{"http://127.0.0.1:1/f/pasted.zip"});
  EXPECT_EQ(window->CurrentPage(), &window->HttpList());
}

// Several pasted URLs open one window to tick them in, not a modal dialog each.
TEST_F(CaptureWindowsTest, PastingSeveralUrlsOffersThemInOneAddUrlsWindow) {
  std::vector<std::string> added;
  for (const std::string language : {"English", "French"}) {
    SCOPED_TRACE(language);
    window->SetLanguage(language);
    const std::string a = "http://127.0.0.1:1/" + language + "/a.zip";
    const std::string c = "http://127.0.0.1:1/" + language + "/c.tar.xz";
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(a + "\nnot a link\n  ftp://127.0.0.1:1/" + language +
                               "/b.iso \n<a href=\"" + c + "\">c</a>\n"));
    int asked = 0;
    WhenAsked<TfoAddDownload>([&](TfoAddDownload& d) {
      ++asked;
      d.Cancel->click();
    });
    window->Actions().PasteUrls->trigger();
    std::vector<TfoAddUrls*> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* urls = dynamic_cast<TfoAddUrls*>(top); urls && urls->isVisible()) {
        windows.push_back(urls);
      }
    }
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(windows.size(), 1u);
    TfoAddUrls& urls = *windows[0];
    ASSERT_EQ(urls.List->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(urls.List->topLevelItem(i)->checkState(0), Qt::Checked);
    }
    EXPECT_EQ(urls.List->topLevelItem(2)->text(2).toStdString(), c);
    urls.List->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    urls.Ok->click();
    added.insert(added.end(), {a, c});
    EXPECT_EQ(Listed(), added);
    // No page refers to pasted links.
    EXPECT_EQ(static_cast<TSDHttp&>(sucker->WebScheduler.Downloads.Item(0)).Referer, "");
  }
  window->SetLanguage("English");
}

TEST_F(CaptureWindowsTest, UriListDropsOnTheListsAreOffered) {
  sucker->Options.MonitorPrompt = false;
  QMimeData data;
  data.setUrls({QUrl(QStringLiteral("ftp://127.0.0.1:1/dropped.bin")),
                QUrl(QStringLiteral("https://127.0.0.1:1/dropped.bin"))});
  EXPECT_EQ(TUrlDrop::DroppedText(data),
            "ftp://127.0.0.1:1/dropped.bin\nhttps://127.0.0.1:1/dropped.bin");
  window->show();
  QWidget* target = window->HistoryList().viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"https://127.0.0.1:1/dropped.bin",
                                                "ftp://127.0.0.1:1/dropped.bin"}));
  EXPECT_EQ(window->CurrentPage(), &window->HttpList());
}

struct PlaceCase {
  QPoint stored;
  QPoint placed;
};

TEST(DropWindow, AStoredPlacePartlyOffTheScreenIsReplaced) {
  const QRect screen(0, 0, 1280, 800);
  const QSize size(48, 48);
  const PlaceCase cases[] = {
      {{100, 200}, {100, 200}}, {{-1, -1}, {1227, 48}}, {{1250, 10}, {1227, 48}},
      {{10, 780}, {1227, 48}},  {{-5, 10}, {1227, 48}}, {{1232, 752}, {1232, 752}},
  };
  for (const PlaceCase& c : cases)
    EXPECT_EQ(TfoDrop::Place(screen, size, c.stored), c.placed) << c.stored.x();
  EXPECT_EQ(TfoDrop::Edge(-1), TfoDrop::Edge(2));
  EXPECT_EQ(TfoDrop::Edge(3), TfoDrop::Edge(0));
}

TEST_F(CaptureWindowsTest, TheDropWindowsKeysChangeItsOpacityAndSize) {
  sucker->ChangeOptions([](TSOptions& o) {
    o.DropVisible = true;
    o.DropAlpha = 240;
    o.DropSize = 0;
  });
  window->Open();
  TfoDrop* drop = window->DropWindow();
  ASSERT_NE(drop, nullptr);
  EXPECT_TRUE(drop->isVisible());
  const auto key = [&](int code, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(drop, &press);
  };
  key(Qt::Key_Up, Qt::NoModifier);
  EXPECT_EQ(sucker->Options.DropAlpha, 250);
  key(Qt::Key_Up, Qt::NoModifier);
  EXPECT_EQ(sucker->Options.DropAlpha, 250) << "above 245 it stays";
  key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(sucker->Options.DropSize, 1);
  EXPECT_EQ(drop->width(), TfoDrop::Edge(1));
  key(Qt::Key_Down, Qt::ControlModifier);
  key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(sucker->Options.DropSize, 2) << "wraps around";
  window->Actions().DropTarget->trigger();
  EXPECT_EQ(window->DropWindow(), nullptr);
}

TEST_F(CaptureWindowsTest, AddUrlsConfirmsManyLinksAndAddsTheTickedOnesWithTheReferer) {
  std::string text = "$\"http://127.0.0.1:1/page.html\"";
  for (int i = 0; i < 150; ++i) text += ",http://127.0.0.1:1/f" + std::to_string(i) + ".bin";
  TfoAddUrls many(*sucker, text, window.get());
  int asked = 0;
  many.Confirm = [&](const QString& question) {
    ++asked;
    EXPECT_TRUE(question.contains(QStringLiteral("150")));
    return false;
  };
  many.Ok->click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Listed().empty());

  auto* few = new TfoAddUrls(*sucker,
                             "$\"http://127.0.0.1:1/page.html\",\"http://127.0.0.1:1/a.zip\","
                             "\"http://127.0.0.1:1/b.txt\",\"http://127.0.0.1:1/c.zip\"",
                             window.get());
  few->show();
  few->CheckNone->trigger();
  few->AskText = [](const QString&, const QString&) { return QStringLiteral(".ZIP"); };
  few->CheckContaining->trigger();
  EXPECT_EQ(few->List->topLevelItem(1)->checkState(0), Qt::Unchecked);
  // While Ok adds, the interface runs: the window neither closes nor takes a second Ok.
  bool checked = false;
  QTimer::singleShot(0, few, [&] {
    EXPECT_TRUE(few->Busy());
    few->close();
    EXPECT_TRUE(few->isVisible());
    EXPECT_FALSE(few->Ok->isEnabled());
    EXPECT_FALSE(few->CheckAll->isEnabled());
    checked = true;
  });
  few->Ok->click();
  EXPECT_TRUE(checked);
  EXPECT_EQ(Listed(),
            (std::vector<std::string>{"http://127.0.0.1:1/a.zip", "http://127.0.0.1:1/c.zip"}));
  EXPECT_EQ(static_cast<TSDHttp&>(sucker->WebScheduler.Downloads.Item(0)).Referer,
            "http://127.0.0.1:1/page.html");
}

TEST_F(CaptureWindowsTest, TheBatchWindowCountsFirstAndRefusesTooMany) {
  TfoBatch batch(*sucker, window.get());
  std::vector<std::string> told;
  int confirmations = 0;
  batch.Confirm = [&](const QString&) {
    ++confirmations;
    return false;
  };
  batch.Inform = [&](const QString& text) { told.push_back(text.toStdString()); };
  batch.Kind->setCurrentIndex(0);
  batch.Add->click();
  EXPECT_TRUE(batch.Pattern().empty()) << "an empty text is refused";
  batch.Text->setText(QStringLiteral("127.0.0.1:1/img"));
  batch.Add->click();
  batch.Kind->setCurrentIndex(2);
  batch.First->setValue(1);
  batch.Last->setValue(150);
  batch.Digits->setValue(3);
  batch.Add->click();
  EXPECT_EQ(batch.Count->text(), QStringLiteral("150 URL(s)"));
  batch.Ok->click();
  EXPECT_EQ(confirmations, 1);
  EXPECT_TRUE(Listed().empty());

  batch.Last->setValue(1000);
  batch.Add->click();
  batch.Ok->click();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("150000"), std::string::npos) << told[0];
  EXPECT_TRUE(Listed().empty());

  batch.Segments->setCurrentRow(2);
  batch.Remove->click();
  batch.Segments->setCurrentRow(1);
  batch.Remove->click();
  batch.Kind->setCurrentIndex(2);
  batch.Last->setValue(2);
  batch.Add->click();
  QStringList previewed;
  batch.ShowPreview = [&](const QStringList& lines) { previewed = lines; };
  batch.Preview->click();
  EXPECT_EQ(previewed, (QStringList{"127.0.0.1:1/img001", "127.0.0.1:1/img002"}));
  batch.Ok->click();
  EXPECT_EQ(Listed(),
            (std::vector<std::string>{"http://127.0.0.1:1/img001", "http://127.0.0.1:1/img002"}));
}

TEST_F(CaptureWindowsTest, DropsOnTheDropWindowAreOfferedAndOurOwnCopiesAreNot) {
  sucker->ChangeOptions([](TSOptions& o) {
    o.DropVisible = true;
    o.MonitorPrompt = false;
    o.MonitorClipboard = true;
  });
  window->Open();
  ASSERT_NE(window->DropWindow(), nullptr);
  QMimeData data;
  data.setText(QStringLiteral("http://127.0.0.1:1/f/dropped.zip"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window->DropWindow(), &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window->DropWindow(), &drop);
  EXPECT_EQ(Listed(), std::vector<std::string>{"http://127.0.0.1:1/f/dropped.zip"});

  // Copy URL in the history puts a monitored link on the clipboard: it is not captured again.
  TSHistoryItem& entry = sucker->History.Add();
  entry.Url = "http://127.0.0.1:1/f/own.zip";
  window->ShowHistory({THistoryFilter::TKind::All});
  ASSERT_EQ(window->HistoryList().topLevelItemCount(), 1);
  window->HistoryList().topLevelItem(0)->setSelected(true);
  window->Actions().HCopyUrl->trigger();
  QApplication::processEvents();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:1/f/own.zip"));
  EXPECT_EQ(Listed().size(), 1u);
  // Another program's copy is.
  QGuiApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:1/f/theirs.zip"));
  QApplication::processEvents();
  EXPECT_EQ(Listed().size(), 2u);
}

}  // namespace
