/*
 * Builds a dialog with two lists, the commands not on the toolbar and the toolbar's own commands
 * in order. Every item carries its command's object name under kNameRole, and Layout reads those
 * names back, so captions never reach the result. Fill builds both lists from a layout: the
 * constructor passes the current one and Reset passes the defaults. AddSelected, RemoveSelected
 * and Move change the lists, and each ends in UpdateButtons, which enables the buttons to match
 * the selections and the current row. The separator is the one name that stays offered after it is
 * added, and it is dropped rather than returned when removed.
 */
#include "ui/CustomizeToolbarDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ToolBarLayout.h"

namespace {

// The role holding a command's object name, or the separator marker, on every item of both lists.
constexpr int kNameRole = Qt::UserRole;

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// With the buddy set, the caption's "&" mnemonic moves the focus to the list it names.
QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  return label;
}

QListWidget* List(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setIconSize(QSize(16, 16));
  return list;
}

}  // namespace

TfoCustomizeToolbar::TfoCustomizeToolbar(const QList<QAction*>& commands, const QStringList& shown,
                                         const QStringList& defaults, QWidget* parent)
    : TSFormOf("TfoCustomizeToolbar", QStringLiteral("foCustomizeToolbar"), parent),
      commands_(commands),
      defaults_(defaults) {
  setWindowTitle(QStringLiteral("Customize Toolbar"));
  Available = List(this, "lbxAvailable");
  // Available takes several commands at once, while Shown keeps QListWidget's default single
  // selection, so Move and the Up and Down buttons act on one row.
  Available->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Shown = List(this, "lbxShown");
  AddButton = Button(this, "btAdd", "&Add ->");
  RemoveButton = Button(this, "btRemove", "<- &Remove");
  UpButton = Button(this, "btUp", "Move &Up");
  DownButton = Button(this, "btDown", "Move &Down");
  ResetButton = Button(this, "btReset", "Re&set");
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = Button(this, "btOk", "&Ok");
  QPushButton* cancel = Button(this, "btCancel", "&Cancel");
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  for (QPushButton* button : {AddButton, RemoveButton, UpButton, DownButton, ResetButton}) {
    middle->addWidget(button);
  }
  middle->addStretch();
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label(this, "lbAvailable", "A&vailable commands:", Available), 0, 0);
  grid->addWidget(Label(this, "lbShown", "&Toolbar commands:", Shown), 0, 2);
  grid->addWidget(Available, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(Shown, 1, 2);
  // The Ok and Cancel row spans all three grid columns, under both lists and the middle buttons.
  grid->addWidget(buttons, 2, 0, 1, 3);
  resize(520, 380);

  // Fill runs before any signal is connected, so clearing and filling the lists reaches no slot;
  // Fill calls UpdateButtons itself at its end.
  Fill(shown);
  connect(AddButton, &QPushButton::clicked, this, &TfoCustomizeToolbar::AddSelected);
  connect(RemoveButton, &QPushButton::clicked, this, &TfoCustomizeToolbar::RemoveSelected);
  connect(UpButton, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(DownButton, &QPushButton::clicked, this, [this] { Move(1); });
  connect(ResetButton, &QPushButton::clicked, this, &TfoCustomizeToolbar::Reset);
  connect(Available, &QListWidget::itemDoubleClicked, this, &TfoCustomizeToolbar::AddSelected);
  connect(Shown, &QListWidget::itemDoubleClicked, this, &TfoCustomizeToolbar::RemoveSelected);
  connect(Available, &QListWidget::itemSelectionChanged, this, &TfoCustomizeToolbar::UpdateButtons);
  connect(Shown, &QListWidget::itemSelectionChanged, this, &TfoCustomizeToolbar::UpdateButtons);
  // Up and Down depend on the current row, which can change without any change to the selection.
  connect(Shown, &QListWidget::currentRowChanged, this, &TfoCustomizeToolbar::UpdateButtons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  TranslateForm();
}

// Returns a new item that the caller owns. The separator gets a dashed line as its text. Any other
// name takes the text and icon of the command with that object name, with every "&" removed, so
// "&Open" shows as "Open". When no command matches, the text stays empty, and Fill uses that to
// drop the name.
QListWidgetItem* TfoCustomizeToolbar::Item(const QString& name) const {
  auto* item = new QListWidgetItem;
  item->setData(kNameRole, name);
  if (name == TToolBarLayout::kSeparator) {
    item->setText(QStringLiteral("----------"));
    return item;
  }
  for (const QAction* command : commands_) {
    if (command->objectName() != name) continue;
    item->setText(command->text().remove(QLatin1Char('&')));
    item->setIcon(command->icon());
  }
  return item;
}

void TfoCustomizeToolbar::Fill(const QStringList& shown) {
  Available->clear();
  Shown->clear();
  // A separator can always be added again.
  Available->addItem(Item(TToolBarLayout::kSeparator));
  // A command already on the toolbar is not offered again, and the separator always heads the
  // Available list.
  for (const QAction* command : commands_) {
    if (!shown.contains(command->objectName())) Available->addItem(Item(command->objectName()));
  }
  for (const QString& name : shown) {
    QListWidgetItem* item = Item(name);
    // A name in the layout that no command carries produces an empty item, which is deleted
    // instead of shown.
    if (!item->text().isEmpty()) {
      Shown->addItem(item);
    } else {
      delete item;
    }
  }
  UpdateButtons();
}

QStringList TfoCustomizeToolbar::Layout() const {
  QStringList layout;
  for (int i = 0; i < Shown->count(); ++i) {
    layout.append(Shown->item(i)->data(kNameRole).toString());
  }
  return layout;
}

void TfoCustomizeToolbar::AddSelected() {
  // After the current command of the toolbar, or at its end.
  int at = Shown->currentRow() >= 0 ? Shown->currentRow() + 1 : Shown->count();
  for (int i = 0; i < Available->count(); ++i) {
    QListWidgetItem* item = Available->item(i);
    if (!item->isSelected()) continue;
    const QString name = item->data(kNameRole).toString();
    Shown->insertItem(at, Item(name));
    // Moving the current row to each new item puts the next one after it, so the commands keep
    // their order from Available.
    Shown->setCurrentRow(at++);
    // takeItem shifts the later rows up, and i-- makes the loop look at the row that took this
    // one's place. The separator stays, so it can be added any number of times.
    if (name != TToolBarLayout::kSeparator) delete Available->takeItem(i--);
  }
  UpdateButtons();
}

void TfoCustomizeToolbar::RemoveSelected() {
  // A removed command goes back to the end of Available, not to its former place; a removed
  // separator is simply deleted.
  for (QListWidgetItem* item : Shown->selectedItems()) {
    const QString name = item->data(kNameRole).toString();
    if (name != TToolBarLayout::kSeparator) Available->addItem(Item(name));
    delete item;
  }
  UpdateButtons();
}

void TfoCustomizeToolbar::Move(int by) {
  const int row = Shown->currentRow();
  const int to = row + by;
  // For example, row 0 with by = -1 gives to = -1, and row 3 of 4 with by = 1 gives to = 4; both
  // leave the list as it is.
  if (row < 0 || to < 0 || to >= Shown->count()) return;
  Shown->insertItem(to, Shown->takeItem(row));
  // Making the moved item current lets repeated clicks keep moving the same command.
  Shown->setCurrentRow(to);
  UpdateButtons();
}

void TfoCustomizeToolbar::Reset() {
  // Replaces both lists with the default layout and drops every change made so far; Ok then
  // returns the defaults.
  Fill(defaults_);
}

void TfoCustomizeToolbar::UpdateButtons() {
  const int row = Shown->currentRow();
  AddButton->setEnabled(!Available->selectedItems().isEmpty());
  RemoveButton->setEnabled(!Shown->selectedItems().isEmpty());
  // With 3 rows, row 0 enables only Down, row 2 enables only Up, and no current row (-1) enables
  // neither.
  UpButton->setEnabled(row > 0);
  DownButton->setEnabled(row >= 0 && row + 1 < Shown->count());
}
