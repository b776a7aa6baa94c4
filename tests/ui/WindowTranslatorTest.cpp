/*
 * Checks that TWindowTranslator::Translate carries a language tree, loaded with TXuXml, onto a Qt
 * dialog by matching element tags to object names. Window builds one named component of each kind
 * the file reaches, nested where a tag is nested. The file then sets captions, hints, typed
 * properties, and indexed items, columns, lines and sections. Each Case reads one shown value
 * back, so the list checks both what changed and what must stay as built.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>

#include <functional>

#include "core/XuXml.h"
#include "ui/WindowTranslator.h"

namespace {

// The parent takes ownership, so the dialog deletes every widget made here; the object name is
// what the language file's element tags are matched against.
template <typename T>
T* Make(QWidget* parent, const char* name) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// One window with a component of every kind a language file reaches.
struct Window {
  // Declared first because members are built in declaration order: the Make calls below need the
  // dialog to exist when they take its address.
  QDialog dialog;
  QLabel* label = Make<QLabel>(&dialog, "lblName");
  QPushButton* button = Make<QPushButton>(&dialog, "btnOk");
  QGroupBox* group = Make<QGroupBox>(&dialog, "gbOptions");
  // Parented to the group, so the file's cbNested, written inside gbOptions, tests a nested
  // component.
  QCheckBox* check = Make<QCheckBox>(group, "cbNested");
  QSpinBox* spin = Make<QSpinBox>(&dialog, "sePort");
  QLineEdit* edit = Make<QLineEdit>(&dialog, "edPassword");
  QComboBox* combo = Make<QComboBox>(&dialog, "cbPriority");
  QListWidget* items = Make<QListWidget>(&dialog, "lbItems");
  QTreeWidget* tree = Make<QTreeWidget>(&dialog, "tvOptions");
  // A second tree with a header, to take the Columns form and the Column attribute on items.
  QTreeWidget* list = Make<QTreeWidget>(&dialog, "lvSounds");
  QTableWidget* table = Make<QTableWidget>(&dialog, "sgGrid");
  QPlainTextEdit* memo = Make<QPlainTextEdit>(&dialog, "meText");
  QToolBox* bar = Make<QToolBox>(&dialog, "SideBar");
  QMenu* menu = Make<QMenu>(&dialog, "mnuFile");
  QAction* action = new QAction(&dialog);

  Window() {
    dialog.setObjectName(QStringLiteral("foTest"));
    action->setObjectName(QStringLiteral("actExit"));
    combo->addItems({QStringLiteral("Idle"), QStringLiteral("Normal"), QStringLiteral("High")});
    items->addItems({QStringLiteral("one"), QStringLiteral("two")});
    // Nodes are counted in display order: Connections is 0, its child HTTP is 1 and Remote is 2,
    // so Index 1 and Index 2 in the file reach HTTP and Remote.
    auto* connections = new QTreeWidgetItem(tree, {QStringLiteral("Connections")});
    new QTreeWidgetItem(connections, {QStringLiteral("HTTP")});
    new QTreeWidgetItem(tree, {QStringLiteral("Remote")});
    list->setHeaderLabels({QStringLiteral("Event"), QStringLiteral("File")});
    new QTreeWidgetItem(list, {QStringLiteral("Added"), QStringLiteral("a.wav")});
    table->setColumnCount(2);
    // Two lines, so Lines Index 1 replaces the second line and keeps the first.
    memo->setPlainText(QStringLiteral("first\nsecond"));
    bar->addItem(new QWidget, QStringLiteral("Downloads"));
    bar->addItem(new QWidget, QStringLiteral("History"));
  }
};

// One read-back check: shown takes a value off the translated window, and expected is compared
// with it as UTF-8.
struct Case {
  const char* what;
  std::function<QString(Window&)> shown;
  const char* expected;
};

TEST(WindowTranslator, ReachesEveryKindOfComponent) {
  TXuXml language;
  // In C++, \\n leaves a backslash and an n for the translator to turn into a line break. &#38; is
  // the XML escape for the ampersand, Checked -1 reads as true, and echoMode 2 is
  // QLineEdit::Password. Indexes past the end (combo 3, Column 5, SideBar 2) and the Nothing
  // element match nothing and must be ignored.
  language.LoadFromString(
      "<foTest Caption=\"Essai\\nDeux\" Unknown=\"1\">\r\n"
      " <lblName Caption=\"Nom\" Hint=\"Le nom\"/>\r\n"
      " <btnOk Caption=\"&#38;Valider\" Default=\"1\"/>\r\n"
      " <gbOptions Caption=\"Réglages\">\r\n"
      "  <cbNested Caption=\"Imbriqué\" Checked=\"-1\"/>\r\n"
      " </gbOptions>\r\n"
      " <sePort Maximum=\"5\" maximum=\"65535\"/>\r\n"
      " <edPassword echoMode=\"2\" placeholderText=\"mot\"/>\r\n"
      " <cbPriority>\r\n"
      "  <Items><Item Index=\"2\" Value=\"Haute\"/><Item Index=\"3\" Value=\"Hors\"/></Items>\r\n"
      " </cbPriority>\r\n"
      " <lbItems><Items><Item Index=\"1\" Value=\"deux\"/><Item Value=\"sans\"/></Items>"
      "</lbItems>\r\n"
      " <tvOptions><Items><Item Index=\"1\" Value=\"HTTP fr\"/><Item Index=\"2\" "
      "Value=\"Distant\"/></Items></tvOptions>\r\n"
      " <lvSounds>\r\n"
      "  <Columns><Item Index=\"1\" Value=\"Fichier\"/><Item Index=\"2\" "
      "Value=\"X\"/></Columns>\r\n"
      "  <Items><Item Index=\"0\" Column=\"0\" Value=\"Ajouté\"/>"
      "<Item Index=\"0\" Column=\"1\" Value=\"b.wav\"/><Item Index=\"0\" Column=\"5\" "
      "Value=\"?\"/></Items>\r\n"
      " </lvSounds>\r\n"
      " <sgGrid><Columns><Item Index=\"1\" Value=\"B\"/></Columns></sgGrid>\r\n"
      " <meText><Lines><Item Index=\"1\" Value=\"deuxième\"/></Lines></meText>\r\n"
      " <SideBar><Item Index=\"1\" Value=\"Historique\"/><Item Index=\"2\" "
      "Value=\"?\"/></SideBar>\r\n"
      " <mnuFile Caption=\"&#38;Fichier\"/>\r\n"
      " <actExit Caption=\"Quitter\" Hint=\"Fermer\"/>\r\n"
      " <Nothing Caption=\"x\"/>\r\n"
      "</foTest>\r\n");
  // Translate starts at the root element, whose tag foTest is the dialog's own object name.
  Window w;
  TWindowTranslator::Translate(w.dialog, language.Root());
  // Untouched values count as much as changed ones: row 0 of the list keeps "one" because the
  // entry without Index does not land there, and the combo still counts 3.
  const std::vector<Case> cases = {
      {"window caption, \\n a line break", [](Window& w) { return w.dialog.windowTitle(); },
       "Essai\nDeux"},
      {"label caption", [](Window& w) { return w.label->text(); }, "Nom"},
      {"label hint", [](Window& w) { return w.label->toolTip(); }, "Le nom"},
      {"button caption", [](Window& w) { return w.button->text(); }, "&Valider"},
      {"switch property", [](Window& w) { return QString::number(w.button->isDefault()); }, "1"},
      {"group title", [](Window& w) { return w.group->title(); }, "Réglages"},
      {"nested component", [](Window& w) { return w.check->text(); }, "Imbriqué"},
      {"nested switch", [](Window& w) { return QString::number(w.check->isChecked()); }, "1"},
      {"integer property", [](Window& w) { return QString::number(w.spin->maximum()); }, "65535"},
      {"enumeration by ordinal",
       [](Window& w) { return QString::number(w.edit->echoMode() == QLineEdit::Password); }, "1"},
      {"text property", [](Window& w) { return w.edit->placeholderText(); }, "mot"},
      {"combo item", [](Window& w) { return w.combo->itemText(2); }, "Haute"},
      {"combo item out of range", [](Window& w) { return QString::number(w.combo->count()); }, "3"},
      {"list widget item", [](Window& w) { return w.items->item(1)->text(); }, "deux"},
      {"entry without Index", [](Window& w) { return w.items->item(0)->text(); }, "one"},
      {"tree node in display order",
       [](Window& w) { return w.tree->topLevelItem(0)->child(0)->text(0); }, "HTTP fr"},
      {"next top node", [](Window& w) { return w.tree->topLevelItem(1)->text(0); }, "Distant"},
      {"untouched node", [](Window& w) { return w.tree->topLevelItem(0)->text(0); }, "Connections"},
      {"list column", [](Window& w) { return w.list->headerItem()->text(1); }, "Fichier"},
      {"list item caption", [](Window& w) { return w.list->topLevelItem(0)->text(0); }, "Ajouté"},
      {"list sub-item", [](Window& w) { return w.list->topLevelItem(0)->text(1); }, "b.wav"},
      {"table column", [](Window& w) { return w.table->horizontalHeaderItem(1)->text(); }, "B"},
      {"text editor line", [](Window& w) { return w.memo->toPlainText(); }, "first\ndeuxième"},
      {"side bar section", [](Window& w) { return w.bar->itemText(1); }, "Historique"},
      {"menu title", [](Window& w) { return w.menu->title(); }, "&Fichier"},
      {"action caption", [](Window& w) { return w.action->text(); }, "Quitter"},
      {"action hint", [](Window& w) { return w.action->toolTip(); }, "Fermer"},
  };
  // EXPECT rather than ASSERT, so every case runs and each failure is labelled with its what.
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown(w).toStdString(), std::string(c.expected)) << c.what;
  }
}

}  // namespace
