#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QTreeWidget>

#include <string>

#include "engine/ClassDownload.h"
#include "ui/PropertiesDialog.h"
#include "ui/WindowFixture.h"

namespace {

class FailedRowTest : public WindowFixture {
 protected:
  void SetUp() override {
    // A layout stored before the status column existed: its widths still apply.
    Open(
        "<MaxWebFiles>0</MaxWebFiles>\r\n<MaxFtpFiles>0</MaxFtpFiles>\r\n"
        "<Columns>\r\n <Http Col0=\"24\" Col1=\"222\" Col2=\"60\" Col3=\"120\" Col4=\"60\""
        " Col5=\"60\" Col6=\"80\" Col7=\"333\"/>\r\n</Columns>\r\n");
  }

  static QString StatusCell(TDownloadList& list, const TSDownload& d) {
    QTreeWidgetItem* row = list.Row(d.Id);
    return row ? row->text(list.columnCount() - 1) : QStringLiteral("<no row>");
  }

  // The hint shown over the row of `d`.
  static std::string RowHint(TDownloadList& list, const TSDownload& d) {
    QTreeWidgetItem* row = list.Row(d.Id);
    if (!row) return "<no row>";
    const QPoint at = list.visualItemRect(row).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    return QToolTip::text().toStdString();
  }

  // Opens the properties of `d` and returns the value of the field `name` and its caption.
  std::pair<std::string, std::string> Field(TSDownload& d, const char* name) {
    Select({&d});
    window->ShowProperties();
    auto* dialog = window->findChild<TfoDownloadProperties*>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return {};
    auto* edit = dialog->findChild<QLineEdit*>(QString("ed") + name);
    auto* label = dialog->findChild<QLabel*>(QString("lb") + name);
    EXPECT_TRUE(edit && label) << name;
    std::pair<std::string, std::string> shown;
    if (edit && label) shown = {edit->text().toStdString(), label->text().toStdString()};
    delete dialog;
    return shown;
  }

  // A failed download and one waiting for its retry, listed in the window's language.
  void AddFailures(const std::string& tag) {
    failed = sucker->AddDownload("http://127.0.0.1:1/missing-" + tag + ".iso");
    retrying = sucker->AddDownload("ftp://127.0.0.1:1/busy-" + tag + ".iso");
    ASSERT_TRUE(failed && retrying);
    failed->ErrorText = "404 Not Found";
    failed->SetStatus(dsFailed);
    retrying->NoteRetry(3, 199, 30, "connection refused");
  }

  TSDownload* failed = nullptr;
  TSDownload* retrying = nullptr;
};

// A failed row says why in its status column; a row waiting for a retry says which, when and
// why; Properties shows the last error, the retries and the next one. In both languages.
TEST_F(FailedRowTest, StatusColumnAndPropertiesShowTheReasonInEachLanguage) {
  struct Case {
    const char* language;
    const char* header;
    const char* retryStart;
    const char* errorCaption;
  };
  const Case cases[] = {
      {"English", "Status", "Retry 3 of 199 at ", "Last error"},
      {"French", "État", "Nouvel essai 3 sur 199 à ", "Dernière erreur"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    window->SetLanguage(c.language);
    AddFailures(c.language);
    TDownloadList& http = window->HttpList();
    TDownloadList& ftp = window->FtpList();
    EXPECT_EQ(http.headerItem()->text(8).toStdString(), c.header);
    EXPECT_EQ(window->NntpList().headerItem()->text(7).toStdString(), c.header);
    EXPECT_EQ(StatusCell(http, *failed).toStdString(), "404 Not Found");
    const std::string retry = StatusCell(ftp, *retrying).toStdString();
    EXPECT_EQ(retry.rfind(c.retryStart, 0), 0u) << retry;
    EXPECT_TRUE(retry.ends_with("connection refused")) << retry;
    // The status column may be scrolled out of sight: the row's hint says it too.
    window->ShowPage(&http);
    const std::string hint = RowHint(http, *failed);
    EXPECT_TRUE(hint.ends_with("\n404 Not Found")) << hint;

    EXPECT_EQ(Field(*failed, "Error"),
              std::make_pair(std::string("404 Not Found"), std::string(c.errorCaption)));
    EXPECT_EQ(Field(*retrying, "Error").first, "connection refused");
    EXPECT_EQ(Field(*retrying, "Retries").first, "3 / 199");
    EXPECT_FALSE(Field(*retrying, "NextRetry").first.empty());
    EXPECT_TRUE(Field(*failed, "NextRetry").first.empty());
  }
  // The stored widths of the columns that were there before.
  EXPECT_EQ(window->HttpList().columnWidth(1), 222);
  EXPECT_EQ(window->HttpList().columnWidth(7), 333);
}

}  // namespace
