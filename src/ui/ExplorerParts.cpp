/*
 * Builds and wires the widgets the explorers and the search window share, so each window gets the
 * same address row, file list and commands. The favourite helpers ask for a name through a
 * TAskFavoriteName, change the TFavorites, and then ask the controller to save soon. Each wiring
 * function sets the starting enabled state itself, so callers need not.
 */
#include "ui/ExplorerParts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "core/ClassSucker.h"
#include "ui/FavoriteDialogs.h"
#include "ui/Favorites.h"
#include "ui/Named.h"

QAction* NewCommand(QWidget* owner, const char* name, const char* caption,
                    const QKeySequence& shortcut) {
  auto* action = new QAction(QString::fromUtf8(caption), owner);
  action->setObjectName(QString::fromUtf8(name));
  // The action is added to the owner so that its shortcut works while the owner's window is
  // active.
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  owner->addAction(action);
  return action;
}

QComboBox* AddressRow(QWidget* parent, QHBoxLayout& row, QAction* go, QAction* favoritesAdd) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("PathBox"));
  box->setEditable(true);
  // With NoInsert, pressing Enter does not add the typed text to the list; RememberAddress adds it
  // explicitly.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* button = new QToolButton(parent);
  button->setDefaultAction(go);
  row.addWidget(Named(new QLabel(QStringLiteral("Address: "), parent), "lbAddress"));
  row.addWidget(box);
  row.addWidget(button);
  QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, go, &QAction::trigger);
  // The chosen entry is copied into the edit text first, so go reads that address and not what was
  // typed before.
  QObject::connect(box, &QComboBox::activated, go, [box, go](int index) {
    box->setEditText(box->itemText(index));
    go->trigger();
  });
  QObject::connect(
      box, &QComboBox::editTextChanged, favoritesAdd,
      [favoritesAdd](const QString& text) { favoritesAdd->setEnabled(!text.isEmpty()); });
  // The box starts empty, and no editTextChanged has fired yet, so the button starts disabled.
  favoritesAdd->setEnabled(false);
  return box;
}

void WireFileList(QTreeWidget& list, QAction* selectAll, QAction* selectNone, QAction* download) {
  list.setRootIsDecorated(false);
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A right click shows the download command, Select All and Select None, in that order.
  list.setContextMenuPolicy(Qt::ActionsContextMenu);
  list.addActions({download, selectAll, selectNone});
  QObject::connect(&list, &QTreeWidget::itemSelectionChanged, download,
                   [&list, download] { download->setEnabled(!list.selectedItems().isEmpty()); });
  QObject::connect(&list, &QTreeWidget::itemDoubleClicked, download, &QAction::trigger);
  QObject::connect(selectAll, &QAction::triggered, &list, &QTreeWidget::selectAll);
  QObject::connect(selectNone, &QAction::triggered, &list, &QTreeWidget::clearSelection);
  // Starts disabled because the list has no selection yet.
  download->setEnabled(false);
}

void RememberAddress(QComboBox& box, const std::string& address) {
  const QString text = QString::fromStdString(address);
  // An exact match only, so an address differing only in case gets its own entry. The text is
  // shown either way.
  if (box.findText(text, Qt::MatchExactly) < 0) box.addItem(text);
  box.setEditText(text);
}

TAskFavoriteName FavoriteNameDialog(QWidget* parent) {
  // Shows a modal dialog. TfoAddFavorite refuses a name that is empty after trimming, so an
  // accepted dialog returns a non-empty name.
  return [parent](const QString& proposal) -> std::optional<QString> {
    TfoAddFavorite dialog(proposal, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Name->text().trimmed();
  };
}

void AddFavorite(TSucker& sucker, TFavorites& favorites, const TAskFavoriteName& ask,
                 const std::string& address, const std::string& scheme, const std::string& prefix,
                 const std::string& username, const std::string& password) {
  // An empty address, a cancelled dialog or an empty name stores nothing and saves nothing.
  if (address.empty()) return;
  const std::optional<QString> name =
      ask(QString::fromStdString(TFavorites::ProposeName(address, scheme, prefix)));
  if (!name || name->isEmpty()) return;
  favorites.Add(address, name->toStdString(), username, password);
  sucker.SaveSoon();
}

void OrganizeFavorites(TSucker& sucker, TFavorites& favorites, bool withLogin, QWidget* parent) {
  TfoOrganizeFavorites dialog(favorites, withLogin, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  // Removals reach the favourites only on Ok; Cancel discards them.
  dialog.Apply();
  sucker.SaveSoon();
}
