#include "ui/ExplorerParts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "core/ClassSucker.h"
#include "ui/FavoriteDialogs.h"
#include "ui/Favorites.h"

QAction* NewCommand(QWidget* owner, const char* name, const char* caption,
                    const QKeySequence& shortcut) {
  auto* action = new QAction(QString::fromUtf8(caption), owner);
  action->setObjectName(QString::fromUtf8(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  owner->addAction(action);
  return action;
}

void RememberAddress(QComboBox& box, const std::string& address) {
  const QString text = QString::fromStdString(address);
  if (box.findText(text, Qt::MatchExactly) < 0) box.addItem(text);
  box.setEditText(text);
}

TAskFavoriteName FavoriteNameDialog(QWidget* parent) {
  return [parent](const QString& proposal) -> std::optional<QString> {
    TfoAddFavorite dialog(proposal, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Name->text().trimmed();
  };
}

void AddFavorite(TSucker& sucker, TFavorites& favorites, const TAskFavoriteName& ask,
                 const std::string& address, const std::string& scheme, const std::string& prefix,
                 const std::string& username, const std::string& password) {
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
  dialog.Apply();
  sucker.SaveSoon();
}
