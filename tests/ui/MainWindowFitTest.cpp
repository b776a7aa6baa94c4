/*
 * Checks that the main window and its dialogs fit their contents in English and in French. The
 * default size must show every list column, and the quick-download and add dialogs must leave room
 * for a URL and their titles. File dialogs must start in the download folder, French must reach
 * the menus, size units and log, and labels with a mnemonic must not draw their ampersand. OpenIn
 * rebuilds the sucker and window for one language each time. WhenShown arms a polling timer before
 * a modal dialog opens, because the opening call blocks in its own event loop; the timer fires
 * inside that loop, inspects the dialog and rejects it so the call returns.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "ui/AddDialog.h"
#include "ui/FormCategories.h"
#include "ui/FormOptions.h"
#include "ui/MainActions.h"
#include "ui/NewJobWizard.h"
#include "ui/Prompts.h"
#include "ui/WindowFixture.h"

namespace {

class MainWindowFitTest : public WindowFixture {
 protected:
  void OpenIn(const std::string& language) {
    window.reset();
    sucker.reset();
    // UseLog -1 is the stored form of true, which keeps the log on for the test that reads its
    // first line.
    Open("<Language>" + language +
         "</Language>\r\n<UseLog>-1</UseLog>\r\n<MaxWebFiles>0</MaxWebFiles>\r\n"
         "<MaxFtpFiles>0</MaxFtpFiles>\r\n<MaxNntpFiles>0</MaxNntpFiles>\r\n");
  }

  // Runs `inspect` on the next modal dialog of type T, then rejects it.
  template <typename T>
  static void WhenShown(std::function<void(T&)> inspect) {
    // The poll function lives in a shared_ptr kept alive by each pending timer callback. The
    // function itself holds only a weak_ptr, so it does not keep itself alive.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [inspect, weak = std::weak_ptr<std::function<void(int)>>(poll)](int left) {
      // A dialog counts once it is the active modal widget and has type T.
      if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        inspect(*dialog);
        dialog->reject();
        return;
      }
      // Polls again every 10 ms, at most 500 more times (about five seconds), then stops.
      if (auto again = weak.lock(); again && left > 0) {
        QTimer::singleShot(10, [again, left] { (*again)(left - 1); });
      }
    };
    // The first attempt runs once the event loop, usually the dialog's own, processes timers.
    QTimer::singleShot(0, [poll] { (*poll)(500); });
  }
};

// Where the screen allows, the lists show every column without a scroll bar.
TEST_F(MainWindowFitTest, TheDefaultSizeShowsEveryColumn) {
  for (const char* language : {"English", "French"}) {
    SCOPED_TRACE(language);
    OpenIn(language);
    // The size the window proposes must fit the screen before it is applied.
    const QSize fitting = window->FittingSize();
    // A 1280x800 screen less its margins holds it.
    EXPECT_LE(fitting.width(), 1200);
    EXPECT_LE(fitting.height(), 720);
    window->resize(fitting);
    window->show();
    for (TDownloadList* list : {&window->HttpList(), &window->FtpList(), &window->NntpList()}) {
      window->ShowPage(list);
      QApplication::processEvents();
      // A header no longer than the viewport's width means every column shows with no horizontal
      // scroll bar.
      EXPECT_LE(list->header()->length(), list->viewport()->width())
          << list->objectName().toStdString();
    }
  }
}

// Ctrl+N asks for a URL in a box with room for it and for its whole title.
TEST_F(MainWindowFitTest, QuickDownloadHasRoomAndAShortcut) {
  for (const char* language : {"English", "French"}) {
    SCOPED_TRACE(language);
    OpenIn(language);
    // The shortcut is the platform's standard New key sequence, not a hard-coded chord.
    EXPECT_EQ(window->Actions().QuickDown->shortcut(), QKeySequence(QKeySequence::New));
    const TPrompts prompts = TPrompts::Dialogs(window.get());
    const QString title = QString::fromStdString(Msg().QuickTitle);
    int width = 0;
    int titleWidth = 0;
    // Armed before AskText, which blocks until the inspector rejects the dialog.
    WhenShown<QInputDialog>([&](QInputDialog& dialog) {
      width = dialog.width();
      titleWidth = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle());
    });
    // Rejected, the prompt yields no text, so the result tests false.
    EXPECT_FALSE(prompts.AskText(title, QString::fromStdString(Msg().QuickText)));
    EXPECT_GE(width, 400);
    // The title needs its own width plus a 100-pixel margin.
    EXPECT_GE(width, titleWidth + 100);
  }
}

// The add dialog shows a usual URL whole, and its whole title.
TEST_F(MainWindowFitTest, TheAddDialogHasRoom) {
  for (const char* language : {"English", "French"}) {
    SCOPED_TRACE(language);
    OpenIn(language);
    TAddRequest request;
    request.Url = "http://127.0.0.1:8080/pub/debian-12.8.0-amd64-netinst.iso";
    request.Filename = DownloadDir() + "debian-12.8.0-amd64-netinst.iso";
    TfoAddDownload dialog(request, window.get());
    dialog.show();
    QApplication::processEvents();
    // The URL box must be at least as wide as the URL's rendered text, so the whole URL shows.
    EXPECT_GE(dialog.Url->width(), dialog.Url->fontMetrics().horizontalAdvance(dialog.Url->text()));
    EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
  }
}

// The file dialogs of the window open in the download folder.
TEST_F(MainWindowFitTest, FileDialogsOpenInTheDownloadFolder) {
  OpenIn("English");
  // The folder is created first so the dialog has an existing directory to open in.
  std::filesystem::create_directories(DownloadDir());
  const QString folder = QString::fromStdString(DownloadDir());
  // The lambda supplies the start folder for the prompts' file dialogs.
  const TPrompts prompts = TPrompts::Dialogs(window.get(), [&] { return folder; });
  for (const bool save : {true, false}) {
    QString shown;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) { shown = dialog.directory().absolutePath(); });
    // Both the save dialog and the open dialog are checked; after the reject, ChooseFile returns
    // an empty string.
    EXPECT_TRUE(prompts.ChooseFile(save, {QStringLiteral("All Files (*)")}, {}).isEmpty());
    // absolutePath has no trailing slash while DownloadDir ends with one, hence the appended "/".
    EXPECT_EQ(shown + "/", folder) << save;
  }
}

// French all through: the menus, the sizes and the log from its first line.
TEST_F(MainWindowFitTest, FrenchReachesMenusSizesAndTheLog) {
  struct Case {
    const char* language;
    const char* recentProjects;
    const char* size;
    const char* firstLine;
  };
  for (const Case& c : {Case{"English", "Recent &Projects", "5.0 MB", "Application Launched"},
                        Case{"French", "&Projets récents", "5.0 Mo", "Application lancée"}}) {
    SCOPED_TRACE(c.language);
    // Removing the log makes its first line the one written by this start.
    std::filesystem::remove(home.file("morvex.log"));
    OpenIn(c.language);
    EXPECT_EQ(window->Actions().RecentProjects->title().toStdString(), c.recentProjects);
    // 5 << 20 is 5,242,880 bytes, which prints as 5.0 followed by the language's unit.
    EXPECT_EQ(TSucker::FormatSize(5 << 20), c.size);
    const std::string log = ReadFileText(home.file("morvex.log"));
    // Only the log's first line is searched, so the message must come before anything else.
    EXPECT_NE(log.substr(0, log.find('\n')).find(c.firstLine), std::string::npos) << log;
  }
}

// A label's mnemonic underlines its letter: the ampersand itself never shows.
TEST_F(MainWindowFitTest, NoLabelShowsItsAmpersand) {
  for (const char* language : {"English", "French"}) {
    SCOPED_TRACE(language);
    OpenIn(language);
    // The unique_ptr vector owns the dialogs, which are deleted at the end of each language's
    // iteration.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.emplace_back(window->ShowOptions());
    dialogs.emplace_back(new TfoNewJob(*sucker, QStringLiteral("http://127.0.0.1:1/"), nullptr));
    dialogs.emplace_back(window->EditCategories());
    for (const std::unique_ptr<QWidget>& dialog : dialogs) {
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        QString text = label->text();
        // Skips labels with no ampersand, with a literal && escape, that wrap, or that hold rich
        // text. For these, the width cannot be compared with the plain text.
        if (!text.contains(QLatin1Char('&')) || text.contains(QStringLiteral("&&")) ||
            label->wordWrap() || Qt::mightBeRichText(text)) {
          continue;
        }
        QLabel bare(text.remove(QLatin1Char('&')));
        bare.setFont(label->font());
        // A label made from the text with its ampersands removed is the yardstick: if the
        // ampersand were drawn, the real label's size hint would be the wider one.
        EXPECT_LE(label->sizeHint().width(), bare.sizeHint().width())
            << dialog->objectName().toStdString() << " " << label->objectName().toStdString()
            << ": " << label->text().toStdString();
      }
    }
  }
}

}  // namespace
