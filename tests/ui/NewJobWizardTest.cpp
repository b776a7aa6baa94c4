/*
 * Tests the New Job wizard without running a project. The areas are URL boxes and names filled
 * from the clipboard, the page checks that refuse input and where they put focus, and secure URLs.
 * The tests also cover the web and FTP projects written with defaults or presets, a cancelled file
 * chooser, and screenshots of every page. Each test opens the main window and builds a wizard
 * through the fixture's Wizard, which collects warnings in warned and answers the file chooser
 * with projectFile after recording the proposal. Pages are walked with GoTo and GoNext, and
 * written projects are read back with OpenProjectFile to check their settings.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/Messages.h"
#include "engine/ClassDownload.h"
#include "project/ClassFStartPoint.h"
#include "project/ClassHFiles.h"
#include "project/ClassHLinks.h"
#include "project/ClassPFtp.h"
#include "project/ClassPWeb.h"
#include "project/ProjectFile.h"
#include "ui/NewJobFixture.h"
#include "ui/Screenshot.h"

namespace {

class NewJobWizardTest : public NewJobFixture {};

TEST_F(NewJobWizardTest, UrlBoxesStartFromTheClipboard) {
  Open();
  struct Case {
    QString clipboard;
    QString single, web, ftp, webName;
  };
  const Case cases[] = {
      {QStringLiteral("  www.example.com/a "), QStringLiteral("http://www.example.com/a"),
       QStringLiteral("http://www.example.com/a"), QStringLiteral("ftp://"),
       QStringLiteral("example")},
      {QStringLiteral("ftp.gnu.org/pub"), QStringLiteral("ftp://ftp.gnu.org/pub"),
       QStringLiteral("http://"), QStringLiteral("ftp://ftp.gnu.org/pub"), QString()},
      {QStringLiteral("some words"), QStringLiteral("http://"), QStringLiteral("http://"),
       QStringLiteral("ftp://"), QString()},
      {QStringLiteral("https://www.example.com/a"), QStringLiteral("https://www.example.com/a"),
       QStringLiteral("https://www.example.com/a"), QStringLiteral("ftp://"),
       QStringLiteral("example")},
      // Several URLs: the first one, not the whole text.
      {QStringLiteral("http://www.example.com/a http://www.other.org/b"),
       QStringLiteral("http://www.example.com/a"), QStringLiteral("http://www.example.com/a"),
       QStringLiteral("ftp://"), QStringLiteral("example")},
      {QStringLiteral("\n see\twww.example.com/a\nftp.gnu.org/pub\n"),
       QStringLiteral("http://www.example.com/a"), QStringLiteral("http://www.example.com/a"),
       QStringLiteral("ftp://"), QStringLiteral("example")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard.toStdString());
    auto wizard = Wizard(c.clipboard);
    EXPECT_EQ(wizard->SingleUrl->text(), c.single);
    EXPECT_EQ(wizard->WebUrl->text(), c.web);
    EXPECT_EQ(wizard->FtpUrl->text(), c.ftp);
    EXPECT_EQ(wizard->WebNames.Name->text(), c.webName);
    if (!c.webName.isEmpty()) {
      // The destination is the download folder plus the name and a slash.
      EXPECT_EQ(wizard->WebNames.Dir->text().toStdString(), DownloadDir() + "example/");
    }
  }
}

TEST_F(NewJobWizardTest, TheProjectNameIsTheHostsName) {
  Open();
  // An IP address, a bracketed IPv6 address or a single-label host is taken whole. User info,
  // port, path and query never enter the name, and "docs.example.org" keeps "docs".
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("http://127.0.0.1:8080/docs/"), QStringLiteral("127.0.0.1")},
      {QStringLiteral("http://[::1]:8080/docs/"), QStringLiteral("::1")},
      {QStringLiteral("http://me:pw@www.example.com:8080/a"), QStringLiteral("example")},
      {QStringLiteral("http://localhost/a.b/c"), QStringLiteral("localhost")},
      {QStringLiteral("https://docs.example.org?q=a.b"), QStringLiteral("docs.example")},
  };
  for (const auto& [url, name] : cases) {
    SCOPED_TRACE(url.toStdString());
    auto wizard = Wizard(url);
    EXPECT_EQ(wizard->WebNames.Name->text(), name);
    EXPECT_EQ(wizard->WebNames.Dir->text(), QString::fromStdString(DownloadDir()) + name + "/");
  }
}

TEST_F(NewJobWizardTest, EachCheckSaysWhyAndFocusesItsField) {
  Open();
  struct Case {
    const char* name;
    TfoNewJob::TPage page;
    std::function<void(TfoNewJob&)> answer;
    std::string message;
    std::function<QWidget*(TfoNewJob&)> field;
  };
  // Each case walks to its page with otherwise valid answers and breaks one field. GoNext must
  // then stay on the page, warn once with the expected message and focus that field.
  const Case cases[] = {
      {"single URL too short", TfoNewJob::pgSingle,
       [](TfoNewJob& w) { w.SingleUrl->setText(QStringLiteral("http://a")); }, Msg().NewErrorUrl,
       [](TfoNewJob& w) { return w.SingleUrl; }},
      {"web URL of the scheme alone", TfoNewJob::pgWebStart,
       [](TfoNewJob& w) { w.WebUrl->setText(QStringLiteral("http://")); }, Msg().NewErrorUrl,
       [](TfoNewJob& w) { return w.WebUrl; }},
      {"web URL of the secure scheme alone", TfoNewJob::pgWebStart,
       [](TfoNewJob& w) { w.WebUrl->setText(QStringLiteral("https://")); }, Msg().NewErrorUrl,
       [](TfoNewJob& w) { return w.WebUrl; }},
      {"FTP host without a dot", TfoNewJob::pgFtpStart,
       [](TfoNewJob& w) { w.FtpUrl->setText(QStringLiteral("ftp://host")); }, Msg().NewErrorUrl,
       [](TfoNewJob& w) { return w.FtpUrl; }},
      {"FTP neither copied nor listed", TfoNewJob::pgFtpStart,
       [](TfoNewJob& w) {
         w.FtpUrl->setText(QStringLiteral("ftp://ftp.example.org"));
         w.FtpCopy->setChecked(false);
       },
       Msg().NewErrorList, [](TfoNewJob& w) { return w.FtpCopy; }},
      {"web retrieves nothing", TfoNewJob::pgWebRetrieve,
       [](TfoNewJob& w) { w.WebCopy->setChecked(false); }, Msg().NewErrorCopy,
       [](TfoNewJob& w) { return w.WebCopy; }},
      {"expert mask that does not compile", TfoNewJob::pgWebRetrieve,
       [](TfoNewJob& w) {
         w.WebExpert->setChecked(true);
         w.WebMask->setText(QStringLiteral("(unclosed"));
       },
       "missing closing parenthesis", [](TfoNewJob& w) { return w.WebMask; }},
      {"no project name", TfoNewJob::pgWebNames, [](TfoNewJob& w) { w.WebNames.Name->clear(); },
       Msg().NewErrorPrj, [](TfoNewJob& w) { return w.WebNames.Name; }},
      {"no destination", TfoNewJob::pgFtpNames, [](TfoNewJob& w) { w.FtpNames.Dir->clear(); },
       Msg().NewErrorDir, [](TfoNewJob& w) { return w.FtpNames.Dir; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warned.clear();
    auto wizard = Wizard(QStringLiteral("http://www.example.com/"));
    // The FTP fields are filled up front so the FTP cases reach their page without tripping an
    // earlier check.
    wizard->FtpUrl->setText(QStringLiteral("ftp://ftp.example.org/"));
    wizard->FtpNames.Name->setText(QStringLiteral("example"));
    wizard->FtpNames.Dir->setText(QStringLiteral("/tmp/example/"));
    // The job is chosen from the page number, which relies on every FTP page coming after
    // pgFtpStart and every web page before it.
    QRadioButton* job = c.page == TfoNewJob::pgSingle     ? wizard->JobSingle
                        : c.page >= TfoNewJob::pgFtpStart ? wizard->JobFtp
                                                          : wizard->JobWeb;
    GoTo(*wizard, job, c.page);
    c.answer(*wizard);
    wizard->GoNext();
    EXPECT_EQ(wizard->Page(), c.page);
    ASSERT_EQ(warned.size(), 1u);
    // The message needs only to be contained, since the warning may wrap it in more text.
    EXPECT_NE(warned[0].find(c.message), std::string::npos) << warned[0];
    EXPECT_EQ(wizard->focusWidget(), c.field(*wizard));
  }
}

// https is taken on both paths: the single download moves on, and the web job reaches its retrieve
// page, both with the URL unchanged.
TEST_F(NewJobWizardTest, SecureUrlsAreTakenForASingleDownloadAndAWebSite) {
  Open();
  struct Case {
    const char* name;
    QRadioButton* TfoNewJob::*job;
    QLineEdit* TfoNewJob::*box;
    TfoNewJob::TPage next;
  };
  const Case cases[] = {
      {"single download", &TfoNewJob::JobSingle, &TfoNewJob::SingleUrl, TfoNewJob::pgSingle},
      {"web site", &TfoNewJob::JobWeb, &TfoNewJob::WebUrl, TfoNewJob::pgWebRetrieve},
  };
  const QString url = QStringLiteral("https://127.0.0.1:1/dir/file.zip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warned.clear();
    auto wizard = Wizard();
    ((*wizard).*c.job)->setChecked(true);
    // The first GoNext leaves the job choice for that job's URL page.
    wizard->GoNext();
    ((*wizard).*c.box)->setText(url);
    wizard->GoNext();
    EXPECT_TRUE(warned.empty()) << warned[0];
    EXPECT_EQ(wizard->Page(), c.next);
    EXPECT_EQ(((*wizard).*c.box)->text(), url);
  }
  // The single download was added as typed.
  TSDownload* added = nullptr;
  // The download is looked up across all schedulers by its exact URL.
  sucker->ForEachDownload([&](TSDownload& d) {
    if (d.Url == url.toStdString()) added = &d;
  });
  EXPECT_NE(added, nullptr);
}

TEST_F(NewJobWizardTest, WebProjectWithTheDefaults) {
  Open();
  auto wizard = Wizard(QStringLiteral("http://www.example.com/index.html"));
  projectFile = QString::fromStdString(home.file("example.mpf"));
  GoTo(*wizard, wizard->JobWeb, TfoNewJob::pgWebDeny);
  // On the last page the Next button reads as Finish.
  EXPECT_EQ(wizard->Next->text().toStdString(), Msg().NewFinish);
  wizard->GoNext();
  EXPECT_TRUE(warned.empty()) << warned[0];
  // The chooser is offered destination folder plus project name plus .mpf; the test's answer then
  // decides where the file is written.
  ASSERT_EQ(proposedFiles, std::vector<std::string>{DownloadDir() + "example/example.mpf"});
  std::string reason;
  std::unique_ptr<TSProject> opened = OpenProjectFile(home.file("example.mpf"), 99, reason);
  ASSERT_TRUE(opened) << reason;
  auto* web = dynamic_cast<TPWeb*>(opened.get());
  ASSERT_NE(web, nullptr);
  const auto& start = dynamic_cast<const TWStartPoint&>(web->StartPoints.Items(0));
  EXPECT_EQ(start.Address, "http://www.example.com/index.html");
  EXPECT_EQ(start.LevelOut, 0);
  EXPECT_EQ(start.LevelIn, -1);
  EXPECT_EQ(start.Level, -1);
  EXPECT_EQ(start.Status, kStartPointNew);
  EXPECT_TRUE(web->SaveFiles);
  // The default web project has no format filters, no limits and priority 100.
  EXPECT_TRUE(web->AcceptFormats.empty());
  EXPECT_TRUE(web->DenyFormats.empty());
  EXPECT_EQ(web->MaxFiles, 0);
  EXPECT_EQ(web->MaxSize, 0);
  EXPECT_EQ(web->MaxFileSize, 0);
  EXPECT_EQ(web->Priority, 100);
  // A web project gets a links handler.
  EXPECT_NE(web->FindHandler<TSHLinks>(), nullptr);
  // Finishing also registers the project with the sucker under its file.
  EXPECT_NE(sucker->Projects.FindByFile(home.file("example.mpf")), nullptr);
}

TEST_F(NewJobWizardTest, FtpProjectPresetsAndListOnly) {
  Open();
  struct Case {
    const char* name;
    bool copy;
    TfoNewJob::TPage last;
    std::vector<std::string> accept;
    std::string proposed;
  };
  // The copy case proposes the file inside the typed destination. The list-only case ends on the
  // limits page and proposes the download folder instead.
  const Case cases[] = {
      {"a copy, Images and Scripts accepted",
       true,
       TfoNewJob::pgFtpDeny,
       {".PNG", ".JPG", ".BMP", ".PCX", ".ICO", ".GIF", ".TIF", ".JPEG", ".JS", ".VBS"},
       "/tmp/gnu/gnu.mpf"},
      {"listed only: the limits are the last page, the file goes to the download folder",
       false,
       TfoNewJob::pgFtpLimits,
       {},
       DownloadDir() + "gnu.mpf"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proposedFiles.clear();
    auto wizard = Wizard(QStringLiteral("ftp.gnu.org/pub"));
    const std::string file = home.file("ftp" + std::to_string(++n) + ".mpf");
    projectFile = QString::fromStdString(file);
    wizard->FtpCopy->setChecked(c.copy);
    wizard->FtpList->setChecked(!c.copy);
    // The destination is typed without a trailing slash; the proposal /tmp/gnu/gnu.mpf shows that
    // one is added.
    wizard->FtpNames.Dir->setText(QStringLiteral("/tmp/gnu"));
    // Both cases tick the presets, but only the copy case checks the resulting accept list.
    wizard->FtpAccept.Predefined->setChecked(true);
    wizard->FtpAccept.Presets[5]->setChecked(true);  // Images
    wizard->FtpAccept.Presets[6]->setChecked(true);  // Scripts
    GoTo(*wizard, wizard->JobFtp, c.last);
    // Before Finish, each case must already be on what the wizard calls its last page.
    EXPECT_TRUE(wizard->IsLastPage());
    wizard->GoNext();
    EXPECT_EQ(proposedFiles, std::vector<std::string>{c.proposed});
    std::string reason;
    std::unique_ptr<TSProject> opened = OpenProjectFile(file, 99, reason);
    ASSERT_TRUE(opened) << reason;
    auto* ftp = dynamic_cast<TPFtp*>(opened.get());
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(ftp->Name, "gnu");
    // The FTP start address gains a trailing slash.
    EXPECT_EQ(ftp->StartPoints.Items(0).Address, "ftp://ftp.gnu.org/pub/");
    EXPECT_EQ(dynamic_cast<const TFStartPoint&>(ftp->StartPoints.Items(0)).Level, -1);
    // Listing only writes a project that saves no files, though it still has both handlers.
    EXPECT_EQ(ftp->SaveFiles, c.copy);
    if (c.copy) {
      EXPECT_EQ(ftp->AcceptFormats, c.accept);
    }
    EXPECT_NE(ftp->FindHandler<TSHFiles>(), nullptr);
    EXPECT_NE(ftp->FindHandler<TSHLinks>(), nullptr);
  }
}

TEST_F(NewJobWizardTest, CancelledFileChooserKeepsThePage) {
  Open();
  auto wizard = Wizard(QStringLiteral("http://www.example.com/"));
  GoTo(*wizard, wizard->JobWeb, TfoNewJob::pgWebDeny);
  // projectFile is left empty, so the chooser gives back an empty path, read as cancel: the wizard
  // stays on its last page and no project is added.
  wizard->GoNext();
  EXPECT_EQ(wizard->Page(), TfoNewJob::pgWebDeny);
  EXPECT_EQ(sucker->Projects.Count(), 0);
  // Back still works from there.
  wizard->GoBack();
  EXPECT_EQ(wizard->Page(), TfoNewJob::pgWebAccept);
}

// The pictures of the wizard's pages ($MORVEX_SCREENSHOT_DIR keeps them): each page of the web
// and FTP paths shows, and an FTP host without a dot is refused with its message.
TEST_F(NewJobWizardTest, EveryPageShows) {
  Open();
  auto wizard = Wizard(QStringLiteral("http://www.example.com/index.html"));
  SaveScreenshot(*wizard, home.path(), "wizard-1-choose.png");
  const struct {
    QRadioButton* job;
    TfoNewJob::TPage page;
    const char* name;
  } pages[] = {
      {wizard->JobWeb, TfoNewJob::pgWebStart, "wizard-web-2-start.png"},
      {wizard->JobWeb, TfoNewJob::pgWebRetrieve, "wizard-web-3-retrieve.png"},
      {wizard->JobWeb, TfoNewJob::pgWebNames, "wizard-web-4-names.png"},
      {wizard->JobWeb, TfoNewJob::pgWebLimits, "wizard-web-5-limits.png"},
      {wizard->JobWeb, TfoNewJob::pgWebAccept, "wizard-web-6-accept.png"},
      {wizard->JobWeb, TfoNewJob::pgWebDeny, "wizard-web-7-deny.png"},
  };
  // GoTo steps forward from the current page, so the web pages are captured in order on one
  // wizard.
  for (const auto& p : pages) {
    GoTo(*wizard, p.job, p.page);
    SaveScreenshot(*wizard, home.path(), p.name);
  }

  auto ftp = Wizard();
  ftp->FtpUrl->setText(QStringLiteral("ftp://host"));
  GoTo(*ftp, ftp->JobFtp, TfoNewJob::pgFtpStart);
  SaveScreenshot(*ftp, home.path(), "wizard-ftp-2-start.png");
  ftp->GoNext();
  EXPECT_EQ(ftp->Page(), TfoNewJob::pgFtpStart);
  ASSERT_EQ(warned, std::vector<std::string>{Msg().NewErrorUrl});
  // Warn is replaced by the fixture, so the warning is rebuilt in a message box just to take its
  // picture.
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Morvex"), QString::fromStdString(warned[0]),
                  QMessageBox::Ok, ftp.get());
  SaveScreenshot(box, home.path(), "wizard-ftp-invalid-url.png");
  // Typed, the address names the project.
  ftp->FtpUrl->clear();
  // keyClicks types one character at a time, so the project name follows the edits as it would for
  // a user.
  QTest::keyClicks(ftp->FtpUrl, QStringLiteral("ftp://ftp.example.com/pub/"));
  EXPECT_EQ(ftp->FtpNames.Name->text(), QStringLiteral("example"));
  // The earlier refusal is cleared so the final check covers only the later pages.
  warned.clear();
  const std::pair<TfoNewJob::TPage, const char*> ftpPages[] = {
      {TfoNewJob::pgFtpNames, "wizard-ftp-3-names.png"},
      {TfoNewJob::pgFtpLimits, "wizard-ftp-4-limits.png"},
      {TfoNewJob::pgFtpAccept, "wizard-ftp-5-accept.png"},
      {TfoNewJob::pgFtpDeny, "wizard-ftp-6-deny.png"},
  };
  for (const auto& [page, name] : ftpPages) {
    GoTo(*ftp, ftp->JobFtp, page);
    SaveScreenshot(*ftp, home.path(), name);
  }
  // None of the later FTP pages warned.
  EXPECT_TRUE(warned.empty()) << warned[0];
}

}  // namespace
