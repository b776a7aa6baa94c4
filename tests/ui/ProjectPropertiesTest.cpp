/*
 * Tests the TfoProjectProperties dialog on projects built in memory. It covers the history and
 * queue lists with their search and row limit, and exports of e-mails and links to CSV, text, XML
 * and HTML. It also checks which start-point edits each project kind shows, and that edits reach
 * the project and its file only through Confirm. AskFile and Warn are replaced by lambdas, so file
 * questions and warnings are recorded instead of shown. Each test calls Open first, because the
 * dialogs are parented to the fixture's window and projects take their ids from its sucker.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "core/Messages.h"
#include "engine/FileChecks.h"
#include "project/ClassHEmail.h"
#include "project/ClassHLinks.h"
#include "project/ClassHNewsLinks.h"
#include "project/ClassPFtp.h"
#include "project/ClassPNntp.h"
#include "project/ClassPWeb.h"
#include "project/ClassWStartPoint.h"
#include "ui/ProjectProperties.h"
#include "ui/WindowFixture.h"

namespace {

// Adds nothing to WindowFixture; each test calls Open itself.
class ProjectPropertiesTest : public WindowFixture {};

TEST_F(ProjectPropertiesTest, HistoryAndQueueShowTheNewestMatchesUpToTheLimit) {
  Open();
  TPWeb project(sucker->NextId());
  project.Name = "site";
  project.SavePath = "/save";
  project.StartPoints.AddWeb().Address = "http://h/";
  // The 600 entries exceed kMaxRows, so only the newest are listed and the note says the list is
  // limited. Even-numbered entries are done and odd-numbered ones failed, so the newest, item-599,
  // shows failed.
  for (int i = 0; i < 600; ++i) {
    TSHistoryItem& entry = project.History.Add();
    entry.Url = "http://h/item-" + std::to_string(i);
    entry.Status = i % 2 == 0 ? dsDone : dsFailed;
  }
  project.Queue.Add("http://h/queued-1");
  project.Queue.Add("http://h/queued-2");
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
  // The search finds the text anywhere in the URL, without regard to letter case. When the matches
  // fit under the limit the note is empty, and when nothing matches the note says so. Clearing the
  // search restores the limited list and its note.
  const Case cases[] = {
      {QStringLiteral("item-59"), 11, ""},  // 59 and 590 to 599
      {QStringLiteral("ITEM-59"), 11, ""},  // letter case does not count
      {QStringLiteral("Item-599"), 1, ""},
      {QStringLiteral("nothing"), 0, Msg().PropLimitNoItem},
      {QString(), TfoProjectProperties::kMaxRows, Msg().PropLimitItems},
  };
  for (const Case& c : cases) {
    // Setting the text alone refilters the list; no button is pressed.
    history.Search->setText(c.search);
    EXPECT_EQ(history.List->topLevelItemCount(), c.rows) << c.search.toStdString();
    EXPECT_EQ(history.Note->text().toStdString(), c.note) << c.search.toStdString();
  }
  // The queue page lists both queued addresses.
  EXPECT_EQ(dialog->Queue().List->topLevelItemCount(), 2);
  delete dialog;
}

TEST_F(ProjectPropertiesTest, EmailsAndLinksAreListedAndExportedCompleteOrBySelection) {
  Open();
  auto web = std::make_unique<TPWeb>(sucker->NextId());
  web->Name = "site";
  web->StartPoints.AddWeb().Address = "http://h/";
  auto& emails = web->AddHandler<TSHEmail>();
  emails.AddFound("ann@h.org", "http://h/a");
  // The ampersands in this URL appear unchanged in the CSV and text exports.
  emails.AddFound("bob@h.org", "http://h/b?x=1&y=2");
  auto& links = web->AddHandler<TSHLinks>();
  links.Add("http://h/one");
  links.Add("http://h/two");
  auto news = std::make_unique<TPNntp>(sucker->NextId());
  news->Name = "news";
  auto& newsLinks = news->AddHandler<TSHNewsLinks>();
  newsLinks.Add("http://n/first");
  newsLinks.Add("ftp://n/second.");
  TSProject& webProject = sucker->AddProject(std::move(web));
  TSProject& newsProject = sucker->AddProject(std::move(news));

  struct Case {
    const char* name;
    TSProject* project;
    bool emails;  // else the links
    const char* search;
    bool selection;
    const char* file;
    std::string expected;
  };
  // The export format follows the extension of the answered file: comma-separated for .csv,
  // tab-separated for .txt, one element per entry for .xml, and an HTML table of links for .html.
  // Every line ends in CRLF. Link exports have a single column, so their CSV holds the URL alone.
  const Case cases[] = {
      {"e-mails complete as CSV", &webProject, true, "", false, "e.csv",
       "ann@h.org,http://h/a\r\nbob@h.org,http://h/b?x=1&y=2\r\n"},
      {"e-mails by selection as text", &webProject, true, "bob", true, "e.txt",
       "bob@h.org\thttp://h/b?x=1&y=2\r\n"},
      {"e-mails by selection as XML", &webProject, true, "ann", true, "e.xml",
       "<?xml version=\"1.0\"?>\r\n<Emails>\r\n <Email Value=\"ann@h.org\" "
       "Page=\"http://h/a\"/>\r\n</Emails>\r\n"},
      {"links complete as text", &webProject, false, "", false, "l.txt",
       "http://h/one\r\nhttp://h/two\r\n"},
      {"links by selection as a bare page", &webProject, false, "two", true, "l.html",
       "<HTML>\r\n<BODY>\r\n<TABLE>\r\n<TR><TD><A HREF=\"http://h/two\" "
       "TARGET=_blank>http://h/two</A></TD></TR>\r\n</TABLE>\r\n</BODY>\r\n</HTML>\r\n"},
      {"news links by selection as CSV", &newsProject, false, "ftp", true, "n.csv",
       "ftp://n/second\r\n"},
      {"news links complete as XML", &newsProject, false, "", false, "n.xml",
       "<?xml version=\"1.0\"?>\r\n<Links>\r\n <Link Value=\"http://n/first\"/>\r\n <Link "
       "Value=\"ftp://n/second\"/>\r\n</Links>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dialog = new TfoProjectProperties(*c.project, window.get());
    const std::string file = home.file(c.file);
    std::vector<std::string> asked;
    // Every question gets this case's file path, and its title is recorded so the test can check
    // that exactly one question was asked.
    dialog->AskFile = [&](const TFileQuestion& question) {
      asked.push_back(question.Title);
      return file;
    };
    std::vector<std::string> warned;
    dialog->Warn = [&warned](const QString& text) { warned.push_back(text.toStdString()); };
    const auto& page = c.emails ? dialog->Emails() : dialog->Links();
    ASSERT_NE(page.List, nullptr);
    // Newest first.
    EXPECT_EQ(page.List->topLevelItemCount(), 2);
    EXPECT_EQ(page.List->topLevelItem(0)->text(0).toStdString(), c.project == &newsProject
                                                                     ? "ftp://n/second"
                                                                 : c.emails ? "bob@h.org"
                                                                            : "http://h/two");
    // Exporting the selection is enabled only while a search narrows the list. In these cases that
    // is exactly when the search text is not empty, and that is when the selection button is
    // clicked.
    EXPECT_FALSE(page.ExportSelection->isEnabled());
    page.Search->setText(QString::fromUtf8(c.search));
    // Every non-empty search here matches exactly one of the two entries.
    EXPECT_EQ(page.List->topLevelItemCount(), c.search[0] != 0 ? 1 : 2);
    EXPECT_EQ(page.ExportSelection->isEnabled(), c.selection);
    (c.selection ? page.ExportSelection : page.ExportAll)->click();
    EXPECT_EQ(asked, std::vector<std::string>{c.emails ? Msg().SaveEmails : Msg().SaveLinks});
    EXPECT_EQ(ReadFileText(file), c.expected);
    EXPECT_TRUE(warned.empty());
    delete dialog;
  }

  // A list the project does not collect is not shown; a file that cannot be written is said.
  auto* dialog = new TfoProjectProperties(newsProject, window.get());
  // The news project has no e-mail handler, so its e-mail page has no list.
  EXPECT_EQ(dialog->Emails().List, nullptr);
  ASSERT_NE(dialog->Links().List, nullptr);
  const std::string nowhere = home.file("missing/links.txt");
  dialog->AskFile = [&nowhere](const TFileQuestion&) { return nowhere; };
  std::vector<std::string> warned;
  dialog->Warn = [&warned](const QString& text) { warned.push_back(text.toStdString()); };
  dialog->Links().ExportAll->click();
  ASSERT_EQ(warned.size(), 1u);
  // The warning starts with the path and a colon; the error text after it is not checked.
  EXPECT_TRUE(warned[0].starts_with(nowhere + ": ")) << warned[0];
  delete dialog;
}

TEST_F(ProjectPropertiesTest, OnlyTheEditsOfTheStartPointsKindAreShown) {
  Open();
  TPWeb web(sucker->NextId());
  web.StartPoints.AddWeb().Address = "http://h/";
  TPFtp ftp(sucker->NextId());
  ftp.StartPoints.AddFtp().Address = "ftp://h/";
  TPWeb none(sucker->NextId());
  struct Case {
    const char* name;
    TSProject* project;
    bool level;
    bool webEdits;  // the depth limits inside and outside the site, the mask and its mode
  };
  // A web start point shows the level and all web edits, an FTP one shows only the level, and a
  // project without start points shows neither.
  const Case cases[] = {{"web", &web, true, true},
                        {"ftp", &ftp, true, false},
                        {"no start point", &none, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TfoProjectProperties> dialog(
        new TfoProjectProperties(*c.project, window.get()));
    // Deleting on close is turned off so that the dialog cannot delete itself while the unique_ptr
    // still owns it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(dialog->Level->isHidden(), !c.level);
    for (QWidget* edit : std::initializer_list<QWidget*>{dialog->LevelIn, dialog->LevelOut,
                                                         dialog->Mask, dialog->Expert}) {
      EXPECT_EQ(edit->isHidden(), !c.webEdits) << edit->objectName().toStdString();
    }
  }
}

// Each case adds a fresh paused project with its own file, so FileExists tells whether that case
// wrote. Every case makes the same edits. The mask "(open" has an unclosed parenthesis, and it is
// refused only when Expert is checked: Confirm then returns false, warns once and writes nothing.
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
    // Level shows -1 before any edit, and -1 is also what the start point keeps when nothing is
    // written.
    EXPECT_EQ(dialog->Level->value(), -1);
    dialog->Level->setValue(3);
    dialog->Mask->setText(QStringLiteral("(open"));
    dialog->Expert->setChecked(c.expert);
    // Written, this text becomes the list .ZIP, .EXE: split at the comma, trimmed and upper-cased.
    dialog->Accept->setText(QStringLiteral(".zip, .exe"));
    dialog->Login->setText(QStringLiteral("me"));
    dialog->Limits.Files->setChecked(true);
    dialog->Limits.MaxFiles->setValue(7);
    dialog->Limits.MaxSize->setChecked(true);
    // The size is entered in KB: 2 is stored as 2048 in MaxFileSize.
    dialog->Limits.MaxSizeKb->setValue(2);
    if (c.confirm) {
      EXPECT_EQ(dialog->Confirm(), !c.expert);
    }
    // The cancelled case reaches this point without Confirm, so deleting the dialog leaves the
    // project and its file untouched.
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
