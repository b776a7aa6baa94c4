#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "news/GroupListFile.h"
#include "project/ClassHEmail.h"
#include "project/ClassHLinks.h"
#include "project/ClassPWeb.h"
#include "ui/DropWindow.h"
#include "ui/NewJobFixture.h"
#include "ui/ProgressWindow.h"
#include "ui/ProjectProperties.h"
#include "ui/SForm.h"

namespace {

struct Caption {
  std::string where;
  QString text;
};
using Captions = std::vector<Caption>;

// Where a control is: its object names from the window down (class names for unnamed ones).
std::string Where(const QObject& object, const QObject& window) {
  std::string where;
  for (const QObject* o = &object; o && o != &window; o = o->parent()) {
    const QString name = o->objectName();
    where = (name.isEmpty() ? std::string(o->metaObject()->className()) : name.toStdString()) +
            (where.empty() ? "" : "/" + where);
  }
  return where;
}

// Every caption the user reads in the window, hidden pages included, in the order of its tree.
Captions CaptionsOf(QWidget& window) {
  Captions captions{{"title", window.windowTitle()}, {"hint", window.toolTip()}};
  const auto add = [&](const QObject& o, const std::string& what, const QString& text) {
    captions.push_back({Where(o, window) + what, text});
  };
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
      add(*w, "", label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      add(*w, "", button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      add(*w, "", group->title());
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i)
        add(*w, " tab " + std::to_string(i), tabs->tabText(i));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i)
        add(*w, " item " + std::to_string(i), combo->itemText(i));
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
      add(*w, " special value", spin->specialValueText());
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      for (int i = 0; i < tree->columnCount(); ++i)
        add(*w, " column " + std::to_string(i), tree->headerItem()->text(i));
    }
  }
  return captions;
}

// A caption French writes as English does, or one no language changes (no letters in it).
bool SameInBothLanguages(const QString& text) {
  static const QStringList same = {
      QStringLiteral("URL"),     QStringLiteral("FTP"),     QStringLiteral("Proxy"),
      QStringLiteral("Options"), QStringLiteral("Ok"),      QStringLiteral("Archives"),
      QStringLiteral("Images"),  QStringLiteral("Scripts"), QStringLiteral("Page"),
      QStringLiteral("site"),
  };
  QString plain = text;
  plain.remove(QLatin1Char('&'));
  plain = plain.trimmed();
  return same.contains(plain, Qt::CaseInsensitive) ||
         std::none_of(plain.begin(), plain.end(), [](QChar c) { return c.isLetter(); });
}

bool IsForm(const QWidget* window) {
  const std::vector<TSForm*>& forms = TSForm::OpenForms();
  return std::any_of(forms.begin(), forms.end(),
                     [window](const TSForm* form) { return &form->Window() == window; });
}

class DialogsLanguageTest : public NewJobFixture {
 protected:
  void SetUp() override {
    Open(
        "<Language>English</Language>\r\n<MaxWebFiles>0</MaxWebFiles>\r\n"
        "<NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" Port=\"1\"/>\r\n"
        " </NntpHosts>\r\n");
    TGroupListFile::Write(home.file("News1.dat"), {{5, "alt.test"}, {9, "alt.other"}});
  }

  // The captions of a window that the language's form base translates.
  Captions FormCaptions(QWidget& window) {
    EXPECT_TRUE(IsForm(&window)) << window.objectName().toStdString();
    return CaptionsOf(window);
  }

 public:
  // Each opens its window (or runs its job) in the language loaded, takes the captions, closes.
  Captions NewJob() { return FormCaptions(*Wizard()); }

  Captions ProjectProperties() {
    TPWeb project(sucker->NextId());
    project.Name = "site";
    project.StartPoints.AddWeb().Address = "http://127.0.0.1/";
    project.AddHandler<TSHEmail>();
    project.AddHandler<TSHLinks>();
    std::unique_ptr<TfoProjectProperties> dialog(new TfoProjectProperties(project, window.get()));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return FormCaptions(*dialog);
  }

  Captions DropTarget() {
    TfoDrop drop(*sucker, [](const std::string&) {});
    return FormCaptions(drop);
  }

  // The progress window of a long job, as it appears.
  Captions Progress(const std::function<void()>& job) {
    struct Watch : QObject {
      std::function<void(QWidget&)> shown;
      bool eventFilter(QObject* object, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(object);
        if (dialog && event->type() == QEvent::Show) shown(*dialog);
        return false;
      }
    } watch;
    Captions captions;
    watch.shown = [&](QWidget& dialog) {
      if (captions.empty()) captions = FormCaptions(dialog);
    };
    qApp->installEventFilter(&watch);
    job();
    qApp->removeEventFilter(&watch);
    EXPECT_FALSE(captions.empty()) << "no progress window appeared";
    return captions;
  }

  Captions GroupSearchProgress() {
    return Progress([this] {
      std::unique_ptr<TfoNewJob> wizard = Wizard();
      wizard->NewsText->setText(QStringLiteral("alt"));
      wizard->NewsFind->click();
      EXPECT_EQ(wizard->NewsFound->count(), 2);
    });
  }

  Captions ExportProgress() {
    return Progress([this] {
      TProgressWindow progress(window.get());
      progress.Show(Msg().ProgressMHTML, 1, 10);
    });
  }
};

TEST_F(
    DialogsLanguageTest,
    TheWizardPropertiesDropTargetAndProgressWindowsShowNoEnglishInFrenchAndTheirOwnTextsInEnglish) {
  struct Window {
    const char* name;
    Captions (DialogsLanguageTest::*captions)();
  };
  const Window windows[] = {
      {"New Job", &DialogsLanguageTest::NewJob},
      {"Project Properties", &DialogsLanguageTest::ProjectProperties},
      {"drop target", &DialogsLanguageTest::DropTarget},
      {"group search progress", &DialogsLanguageTest::GroupSearchProgress},
      {"export progress", &DialogsLanguageTest::ExportProgress},
  };
  for (const Window& w : windows) {
    window->SetLanguage("French");
    const Captions french = (this->*w.captions)();
    window->SetLanguage("English");
    const Captions english = (this->*w.captions)();
    // The windows as built, with the English message texts.
    TSForm::SetLanguage(nullptr);
    const Captions builtIn = (this->*w.captions)();
    ASSERT_EQ(english.size(), builtIn.size()) << w.name;
    ASSERT_EQ(english.size(), french.size()) << w.name;
    for (size_t i = 0; i < english.size(); ++i) {
      const Caption& e = english[i];
      // The English file gives back the texts the windows are built with.
      EXPECT_EQ(e.text.toStdString(), builtIn[i].text.toStdString()) << w.name << ": " << e.where;
      EXPECT_FALSE(e.text == french[i].text && !SameInBothLanguages(e.text))
          << w.name << ": " << e.where << " \"" << e.text.toStdString() << "\" in French";
    }
  }
}

TEST_F(DialogsLanguageTest, TheShownDropTargetFollowsTheLanguage) {
  sucker->ChangeOptions([](TSOptions& o) { o.DropVisible = true; });
  window->Open();
  const TfoDrop* drop = window->DropWindow();
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->windowTitle().toStdString(), "Drop Target");
  window->SetLanguage("French");
  ASSERT_EQ(window->DropWindow(), drop);
  EXPECT_EQ(drop->windowTitle().toStdString(), "Cible de dépôt");
  EXPECT_TRUE(drop->toolTip().startsWith("Déposez ici")) << drop->toolTip().toStdString();
}

}  // namespace
