/*
 * Lists the rows of a TSAddUrls built from the given text in a three-column tree with check boxes.
 * The model's Checked flags and the tree's ticks are kept in step by copying one way or the other.
 * Commands that change the model read the ticks, make the change, then show the model's ticks
 * again, while Check and Uncheck change only the tree. Ok copies the ticks and the referer choice
 * into the model and asks for confirmation at 100 rows or more. It then adds the checked rows
 * through the sucker, processing events after each row. While that runs, busy_ turns the commands
 * off and holds the window open; afterwards the window closes itself and is deleted.
 */
#include "ui/AddUrlsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "ui/Guard.h"
#include "ui/Named.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// More rows than this show the progress of Ok.
constexpr int kProgressFrom = 21;

// Adding the action to the owner lets actions() feed the context menu, the tool bar and
// SetCommandsEnabled from a single list.
QAction* Command(QWidget* owner, const char* name, const char* caption) {
  auto* action = Named(new QAction(QString::fromUtf8(caption), owner), name);
  owner->addAction(action);
  return action;
}

}  // namespace

TfoAddUrls::TfoAddUrls(TSucker& sucker, const std::string& text, QWidget* owner)
    : TSFormOf("TfoAddUrls", QStringLiteral("foAddUrls"), owner,
               Qt::Window | Qt::WindowStaysOnTopHint),
      sucker_(sucker),
      urls_(text) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Add Urls"));
  List = Named(new QTreeWidget(this), "lvUrls");
  List->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Type"), QStringLiteral("URL")});
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setRootIsDecorated(false);
  const QMimeDatabase types;
  for (const TSAddUrls::TRow& row : urls_.Rows) {
    // The type comes from the file name's extension alone; the icon is looked up in the theme
    // under that type's icon name.
    const QMimeType type = types.mimeTypeForFile(Text(row.FileName), QMimeDatabase::MatchExtension);
    // Tree rows follow the order of urls_.Rows; ReadTicks and ShowTicks match them by position, so
    // the tree must not be sorted and no row may be removed.
    auto* item = new QTreeWidgetItem(List, {Text(row.FileName), type.comment(), Text(row.Url)});
    item->setIcon(1, QIcon::fromTheme(type.iconName()));
  }
  // Setting a check state on every row also makes the check boxes appear.
  ShowTicks();

  CheckAll = Command(this, "actCheckAll", "&Check All");
  CheckNone = Command(this, "actCheckNone", "Check &None");
  Check = Command(this, "actCheck", "&Check");
  Uncheck = Command(this, "actUncheck", "&Uncheck");
  Invert = Command(this, "actInvert", "&Invert ");
  CheckContaining = Command(this, "actCheckContaining", "&Check Items Containing...");
  SelectAll = Command(this, "actSelectAll", "Select All");
  UseReferer = Command(this, "actUseReferer", "Use Referer");
  UseReferer->setCheckable(true);
  // The referer choice starts on and is read only when Ok runs.
  UseReferer->setChecked(true);
  List->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Every command, the Use Referer toggle included, also becomes an entry of the list's context
  // menu, in the order it was created.
  List->addActions(actions());

  auto* bar = new QHBoxLayout;
  for (QAction* action : actions()) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    bar->addWidget(button);
  }
  Ok = Named(new QPushButton(QStringLiteral("&Ok"), this), "btOk");
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "btCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(List);
  layout->addLayout(buttons);
  resize(640, 400);

  Confirm = [this](const QString& question) {
    // Only Yes counts as agreement; closing the box counts as No.
    return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
  };
  AskText = [this](const QString& title, const QString& prompt) -> std::optional<QString> {
    bool ok = false;
    const QString answer = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, {}, &ok);
    // A cancelled prompt gives no value, which is different from an accepted empty text.
    return ok ? std::optional<QString>(answer) : std::nullopt;
  };

  // The ticks are read before the change so that ticks set by hand are not lost, and shown again
  // afterwards so the tree reflects the change.
  const auto onModel = [this](const std::function<void()>& change) {
    ReadTicks();
    change();
    ShowTicks();
  };
  // These change only the tree; the model picks them up at its next ReadTicks.
  const auto onSelected = [this](bool checked) {
    for (QTreeWidgetItem* item : List->selectedItems()) {
      item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
  };
  connect(CheckAll, &QAction::triggered, this,
          [=, this] { onModel([this] { urls_.CheckAll(true); }); });
  connect(CheckNone, &QAction::triggered, this,
          [=, this] { onModel([this] { urls_.CheckAll(false); }); });
  connect(Invert, &QAction::triggered, this, [=, this] { onModel([this] { urls_.Invert(); }); });
  connect(Check, &QAction::triggered, this, [=] { onSelected(true); });
  connect(Uncheck, &QAction::triggered, this, [=] { onSelected(false); });
  connect(SelectAll, &QAction::triggered, List, &QTreeWidget::selectAll);
  connect(CheckContaining, &QAction::triggered, this, [=, this] {
    const std::optional<QString> wanted =
        AskText(Text(Msg().AddCheckTitle), Text(Msg().AddCheckText));
    // A cancelled prompt changes nothing. The lambda runs before `wanted` goes out of scope, so
    // capturing it by reference is fine.
    if (wanted) onModel([&] { urls_.CheckContaining(wanted->toStdString()); });
  });
  connect(Ok, &QPushButton::clicked, this, &TfoAddUrls::AddChecked);
  connect(Cancel, &QPushButton::clicked, this, &QWidget::close);
  TranslateForm();
}

void TfoAddUrls::ReadTicks() {
  for (int i = 0; i < List->topLevelItemCount(); ++i) {
    // The tree is expected to have exactly one row for each entry of urls_.Rows.
    urls_.Rows[static_cast<size_t>(i)].Checked =
        List->topLevelItem(i)->checkState(0) == Qt::Checked;
  }
}

void TfoAddUrls::ShowTicks() {
  for (int i = 0; i < List->topLevelItemCount(); ++i) {
    List->topLevelItem(i)->setCheckState(
        0, urls_.Rows[static_cast<size_t>(i)].Checked ? Qt::Checked : Qt::Unchecked);
  }
}

void TfoAddUrls::SetCommandsEnabled(bool on) {
  for (QAction* action : actions()) action->setEnabled(on);
  Ok->setEnabled(on);
  Cancel->setEnabled(on);
  List->setEnabled(on);
}

void TfoAddUrls::AddChecked() {
  // Events processed during the add could deliver a second Ok click; this check makes that click
  // do nothing.
  if (busy_) return;
  ReadTicks();
  urls_.UseReferer = UseReferer->isChecked();
  const int count = urls_.CheckedCount();
  // At 150 checked rows the question is asked, and No returns with the window open and nothing
  // added; at 99 no question is asked.
  if (count >= 100 && !Confirm(Text(FormatD(Msg().ConfAdd, count)))) return;
  busy_ = true;
  SetCommandsEnabled(false);
  // The range runs from 0 to the checked count, and a null cancel text means the dialog has no
  // cancel button.
  QProgressDialog progress(Text(Msg().AddProgress), QString(), 0, count, this);
  progress.setWindowModality(Qt::NonModal);
  if (count >= kProgressFrom) progress.show();
  int done = 0;
  Guarded(sucker_, [&] {
    // Each added row advances the progress and processes pending events. This keeps the interface
    // responsive during the add, and is why the commands are turned off and closing is held.
    urls_.AddChecked(sucker_, [&] {
      progress.setValue(++done);
      QApplication::processEvents();
    });
  });
  // busy_ must be cleared before close(), or closeEvent would ignore the close.
  busy_ = false;
  // With WA_DeleteOnClose set, the window is deleted after control returns to the event loop.
  close();
}

void TfoAddUrls::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // Ok is still adding: the window closes when it is done.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
