/*
 * Tests TfoProjectEnd, the dialog that offers one checkbox per end-of-project action. Recorder
 * builds the boxes: each Act callback logs what ran and, when its box asks, requests a file
 * through the TAskFile given to the dialog. Recorder's Answer hands out queued replies, and an
 * empty reply cancels. The first tests check checkbox state, the order of actions on Ok,
 * cancellation, and filter conversion. Through WindowFixture, the rest check the dialog raised
 * when a project's status becomes done, the progress dialog, and the copy notice in two languages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "project/ClassHLinks.h"
#include "project/ClassPWeb.h"
#include "ui/ProjectEndDialog.h"
#include "ui/WindowFixture.h"

namespace {

// Boxes that note what they did; a box with a question asks it and exports to the answer.
struct Recorder {
  // One entry per action that completed, with the chosen file after an arrow when the action asked
  // for one.
  std::vector<std::string> acted;
  // Titles of the file questions, in the order they were asked.
  std::vector<std::string> asked;
  std::vector<std::string> answers;  // one per question, in order; "" cancels

  // The callback captures this, so the Recorder must outlive the boxes and the dialog that runs
  // them. A box that asks returns false on an empty answer, before recording anything, and that
  // false is what keeps the dialog open in the cancel test.
  TProjectEndBox Box(const std::string& caption, bool enabled, bool checked, bool asks) {
    TProjectEndBox box;
    box.Caption = caption;
    box.Enabled = enabled;
    box.Checked = checked;
    box.Act = [this, caption, asks](const TAskFile& askFile) {
      std::string file;
      if (asks) {
        // The title is the caption plus " title", which the asked checks below compare against.
        // The filter uses the pipe form that NameFilters converts.
        file = askFile({caption + " title", "Text File (*.txt)|*.txt", "txt", ""});
        if (file.empty()) return false;
      }
      acted.push_back(caption + (file.empty() ? "" : " -> " + file));
      return true;
    };
    return box;
  }

  // Answers are taken from the front of the queue, so the nth question gets the nth string. Once
  // the queue is empty, every further question gets an empty answer and is cancelled.
  TAskFile Answer() {
    return [this](const TFileQuestion& question) {
      asked.push_back(question.Title);
      std::string answer = answers.empty() ? "" : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    };
  }
};

// Clicks the Ok button found among the dialog's children, so the dialog's own accept handling runs
// as it would for a user.
void PressOk(QDialog& dialog) {
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

TEST(ProjectEndDialog, ShowsEachBoxAsOfferedAndActsOnTheCheckedOnesInOrder) {
  Recorder r;
  TProjectEndBoxes boxes{r.Box("mhtml", true, false, true), r.Box("links", true, true, true),
                         r.Box("emails", false, true, true), r.Box("open", true, true, false)};
  r.answers = {"/tmp/site.mhtml", "/tmp/links.txt"};
  TfoProjectEnd dialog("site", boxes, r.Answer(), nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Project Terminated"));
  ASSERT_EQ(dialog.Checks.size(), 4u);
  const bool enabled[] = {true, true, false, true};
  // A box that is not available is never checked, whatever its default.
  const bool checked[] = {false, true, false, true};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dialog.Checks[i]->text().toStdString(), boxes[i].Caption);
    EXPECT_EQ(dialog.Checks[i]->isEnabled(), enabled[i]) << i;
    EXPECT_EQ(dialog.Checks[i]->isChecked(), checked[i]) << i;
  }
  // After these two clicks, the checked boxes are mhtml and links. They act in box order, each
  // taking one queued answer, and the unchecked ones never run.
  dialog.Checks[0]->setChecked(true);
  dialog.Checks[3]->setChecked(false);
  PressOk(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(r.acted,
            (std::vector<std::string>{"mhtml -> /tmp/site.mhtml", "links -> /tmp/links.txt"}));
  EXPECT_EQ(r.asked, (std::vector<std::string>{"mhtml title", "links title"}));
}

TEST(ProjectEndDialog, ACancelledFileQuestionKeepsItOpenAndDoneBoxesAreNotRepeated) {
  Recorder r;
  TProjectEndBoxes boxes{r.Box("mhtml", true, true, true), r.Box("links", true, true, true),
                         r.Box("open", true, true, false)};
  r.answers = {"/tmp/site.mhtml", ""};
  TfoProjectEnd dialog("site", boxes, r.Answer(), nullptr);
  // -1 is neither Accepted (1) nor Rejected (0), so any close caused by the first Ok would
  // overwrite it.
  dialog.setResult(-1);
  PressOk(dialog);
  EXPECT_EQ(dialog.result(), -1) << "closed although the links question was cancelled";
  EXPECT_EQ(r.acted, std::vector<std::string>{"mhtml -> /tmp/site.mhtml"});
  // mhtml is unchecked once its action has succeeded, which is why the second Ok runs only links
  // and open.
  EXPECT_FALSE(dialog.Checks[0]->isChecked());
  EXPECT_TRUE(dialog.Checks[1]->isChecked());
  r.answers = {"/tmp/links.txt"};
  PressOk(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(r.acted, (std::vector<std::string>{"mhtml -> /tmp/site.mhtml",
                                               "links -> /tmp/links.txt", "open"}));
}

TEST(ProjectEndDialog, CancelActsOnNothing) {
  Recorder r;
  TProjectEndBoxes boxes{r.Box("open", true, true, false)};
  TfoProjectEnd dialog("site", boxes, r.Answer(), nullptr);
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(r.acted.empty());
}

// Each description and pattern pair becomes one Qt name filter, with the patterns listed in
// parentheses and separated by spaces. For example, Plain with *.txt becomes Plain (*.txt),
// *.html;*.htm becomes *.html *.htm, and an empty filter gives no entries.
TEST(ProjectEndDialog, FiltersBecomeQtNameFilters) {
  const struct {
    std::string filter;
    QStringList expected;
  } cases[] = {
      {"Mhtml File (*.mhtml)|*.mhtml|All Files (*.*)|*.*",
       {QStringLiteral("Mhtml File (*.mhtml)"), QStringLiteral("All Files (*.*)")}},
      {"Html File (*.html;*.htm)|*.html;*.htm|XML File (*.xml)|*.xml",
       {QStringLiteral("Html File (*.html *.htm)"), QStringLiteral("XML File (*.xml)")}},
      {"Plain|*.txt", {QStringLiteral("Plain (*.txt)")}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TfoProjectEnd::NameFilters(c.filter), c.expected) << c.filter;
  }
}

class ProjectEndWindowTest : public WindowFixture {
 protected:
  // This option is set so that an ended project raises the end dialog instead of a notice.
  void SetUp() override { Open("<WebNoDialog>False</WebNoDialog>\r\n"); }
};

// SetStatus(psDone) raises the dialog and runs its modal loop before returning, so the zero-delay
// timer queued beforehand is what answers it from inside that loop.
TEST_F(ProjectEndWindowTest, AnEndedProjectAsksThroughTheWindowAndShowsProgress) {
  std::vector<std::string> opened;
  sucker->Outputs.OpenFile = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  auto project = std::make_unique<TPWeb>(sucker->NextId());
  project->Name = "site";
  project->SavePath = home.file("save");
  project->FileName = home.file("site.mpf");
  project->AddHandler<TSHLinks>();
  TSProject& added = sucker->AddProject(std::move(project));
  QString title;
  // The dialog is modal: it is answered from the event loop it runs.
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<TfoProjectEnd*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    PressOk(*dialog);
  });
  added.SetStatus(psDone);
  EXPECT_EQ(title, QStringLiteral("Project Terminated"));
  // Only the open box is checked by default.
  EXPECT_EQ(opened, std::vector<std::string>{home.file("save")});

  // ShowProgress is the callback the window installs in the sucker's outputs. A value below the
  // maximum shows or updates a modal progress dialog, and reaching the maximum, 3 of 3, closes it.
  const auto& progress = sucker->Outputs.ShowProgress;
  ASSERT_TRUE(progress);
  progress("Creating MHTML file", 0, 3);
  auto* shown = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->labelText(), QStringLiteral("Creating MHTML file"));
  progress("Creating MHTML file", 2, 3);
  EXPECT_EQ(shown->value(), 2);
  progress("Creating MHTML file", 3, 3);
  EXPECT_EQ(qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()), nullptr);
}

class ProjectCopyNoticeTest : public WindowFixture {};

TEST_F(ProjectCopyNoticeTest, AFinishedProjectSaysWhereItsCopyIsInTheWindowsLanguage) {
  struct Case {
    const char* language;
    const char* text;
    const char* action;
  };
  for (const Case& c : {Case{"English", "The copy of the project site is in ", "Open folder"},
                        Case{"French", "La copie du projet site est dans ", "Ouvrir le dossier"}}) {
    SCOPED_TRACE(c.language);
    // The window and the sucker are rebuilt for each language so that the Language option is read
    // afresh by Open.
    window.reset();
    sucker.reset();
    Open(std::string("<Language>") + c.language +
         "</Language>\r\n<WebNoDialog>-1</WebNoDialog>\r\n<MaxWebFiles>0</MaxWebFiles>\r\n");
    std::vector<std::string> notices;
    std::function<void()> act;
    // The action callback is kept so the test can check that the notice came with one.
    sucker->Outputs.ShowNotice = [&](const std::string&, const std::string& text,
                                     const std::string& action, std::function<void()> onAction) {
      notices.push_back(text + "|" + action);
      act = std::move(onAction);
    };
    const std::string save = home.file(std::string("save-") + c.language);
    // Two projects end in each language. The first ends before its save folder exists and the
    // second after it was created, and each has its own file name.
    for (const bool copied : {false, true}) {
      if (copied) std::filesystem::create_directories(save);
      auto project = std::make_unique<TPWeb>(sucker->NextId());
      project->Name = "site";
      project->SavePath = save;
      project->FileName = home.file(std::string(c.language) + (copied ? "-b.mpf" : "-a.mpf"));
      project->AddHandler<TSHLinks>();
      sucker->AddProject(std::move(project)).SetStatus(psDone);
    }
    // No copy on disk, no notice.
    EXPECT_EQ(notices, std::vector<std::string>{std::string(c.text) + save + "|" + c.action});
    EXPECT_TRUE(act);
  }
}

}  // namespace
