/*
 * Shows a pattern list held in an XML element as a list widget and edits that element in place.
 * Add hands the element to the caller's adder, Remove deletes the selected items, and the More
 * menu imports or exports pattern files through the given prompts. Every edit changes list_ first
 * and then calls Refresh, which rebuilds the widget's rows from the element's children. Row i of
 * the widget is therefore always child i of the element.
 */
#include "ui/OptionsRuleList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "core/PatternFile.h"
#include "core/XuXml.h"

namespace {

// The one filter offered by both file questions of the More menu.
const QString kPatternFilter = QStringLiteral("Pattern File (*.pf)");

}  // namespace

// Imports a one-pattern list and is true only when Import reports exactly one pattern taken.
bool AppendPattern(TXuXmlElem& list, const std::string& pattern) {
  return patternfile::Import(list, {pattern}) == 1;
}

TOptionsRuleList::TOptionsRuleList(const QString& name, const QString& caption, TXuXmlElem& list,
                                   TAdder add, const TPrompts& prompts, QWidget* parent)
    : QWidget(parent), list_(list), add_(std::move(add)), prompts_(prompts) {
  // Child object names are built from name: for "Spam" they become "lblSpam", "lstSpam",
  // "btnSpamAdd", "mnuSpamMore", "actSpamImport" and so on.
  setObjectName(name);
  auto* title = new QLabel(caption, this);
  title->setObjectName(QStringLiteral("lbl") + name);
  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("lst") + name);
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Add = new QPushButton(QStringLiteral("&Add..."), this);
  Add->setObjectName(QStringLiteral("btn") + name + QStringLiteral("Add"));
  Remove = new QPushButton(QStringLiteral("&Remove"), this);
  Remove->setObjectName(QStringLiteral("btn") + name + QStringLiteral("Remove"));
  More = new QPushButton(QStringLiteral("&More..."), this);
  More->setObjectName(QStringLiteral("btn") + name + QStringLiteral("More"));
  auto* menu = new QMenu(More);
  menu->setObjectName(QStringLiteral("mnu") + name + QStringLiteral("More"));
  QAction* import = menu->addAction(QStringLiteral("&Import..."));
  import->setObjectName(QStringLiteral("act") + name + QStringLiteral("Import"));
  QAction* exportList = menu->addAction(QStringLiteral("&Export..."));
  exportList->setObjectName(QStringLiteral("act") + name + QStringLiteral("Export"));
  More->setMenu(menu);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Add);
  buttons->addWidget(Remove);
  buttons->addWidget(More);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title);
  layout->addWidget(List, 1);
  layout->addLayout(buttons);
  // Refresh right after the adder shows whatever it appended before returning.
  connect(Add, &QPushButton::clicked, this, [this] {
    add_(list_);
    Refresh();
  });
  connect(Remove, &QPushButton::clicked, this, [this] {
    std::vector<int> rows;
    for (const QListWidgetItem* item : List->selectedItems()) rows.push_back(List->row(item));
    // Rows are deleted from the highest down, so each deletion leaves the indices still to delete
    // unchanged; for rows 1 and 3, deleting 1 first would move the third item to 2.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
      if (row < list_.Elems().Count()) list_.Elems().Delete(row);
    }
    Refresh();
  });
  connect(import, &QAction::triggered, this, [this] { Import(); });
  connect(exportList, &QAction::triggered, this, [this] { Export(); });
  Refresh();
}

void TOptionsRuleList::Refresh() {
  List->clear();
  for (int i = 0; i < list_.Elems().Count(); ++i) {
    List->addItem(QString::fromStdString(list_.Elems().Item(i).Props().ReadString("Value", "")));
  }
}

void TOptionsRuleList::Import() {
  const QString file = prompts_.ChooseFile(false, {kPatternFilter}, {});
  if (file.isEmpty()) return;
  try {
    patternfile::Import(list_, patternfile::Read(file.toStdString()));
  } catch (const std::exception& e) {
    prompts_.Inform(file + QStringLiteral(": ") + QString::fromStdString(e.what()));
  }
  // Refresh runs after a failed read too, so the widget matches whatever list_ holds afterwards.
  Refresh();
}

void TOptionsRuleList::Export() {
  const QString file = prompts_.ChooseFile(true, {kPatternFilter}, {});
  if (file.isEmpty()) return;
  std::vector<int> rows;
  for (const QListWidgetItem* item : List->selectedItems()) rows.push_back(List->row(item));
  std::sort(rows.begin(), rows.end());
  try {
    patternfile::Write(file.toStdString(), patternfile::Export(list_, rows));
  } catch (const std::exception& e) {
    prompts_.Inform(file + QStringLiteral(": ") + QString::fromStdString(e.what()));
  }
}
