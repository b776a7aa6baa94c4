/*
 * Fills a menu once with Add, Organize and the public-site submenus, then replaces the items after
 * them with the stored favourites each time the menu opens. Items hand back a URL or a favourite
 * through OnSite and OnFavorite, and a click does nothing while the matching callback is unset.
 */
#include "ui/FavoritesMenu.h"

#include <QAction>
#include <QMenu>

#include "core/Messages.h"

TFavoritesMenu::TFavoritesMenu(QMenu& menu, QAction* add, QAction* organize,
                               const std::vector<TSiteGroup>& groups, TFavorites& favorites)
    : QObject(&menu), menu_(menu), favorites_(favorites) {
  menu.addActions({add, organize});
  menu.addSeparator();
  for (const TSiteGroup& group : groups) {
    QMenu* sub = menu.addMenu(QString::fromUtf8(group.Title));
    for (const TSiteGroup::TSite& site : group.Sites) {
      QAction* item = sub->addAction(QString::fromUtf8(site.Name));
      // The URL is copied into the lambda, so the item does not depend on `groups` after
      // construction.
      const std::string url = site.Url;
      item->setToolTip(QString::fromStdString(url));
      item->setStatusTip(item->toolTip());
      connect(item, &QAction::triggered, this, [this, url] {
        if (OnSite) OnSite(url);
      });
    }
  }
  menu.addSeparator();
  // Every action at or beyond this index belongs to Rebuild.
  fixed_ = static_cast<int>(menu.actions().size());
  connect(&menu, &QMenu::aboutToShow, this, &TFavoritesMenu::Rebuild);
}

void TFavoritesMenu::Rebuild() {
  const QList<QAction*> all = menu_.actions();
  for (int i = fixed_; i < all.size(); ++i) {
    menu_.removeAction(all[i]);
    // This uses deleteLater rather than delete because Rebuild runs inside the menu's aboutToShow
    // signal.
    all[i]->deleteLater();
  }
  const std::vector<TFavorite> favorites = favorites_.List();
  if (favorites.empty()) {
    // With no favourites, a single disabled item stands in so the section is never blank.
    menu_.addAction(QString::fromStdString(Msg().MenuNoRecent))->setEnabled(false);
    return;
  }
  for (const TFavorite& favorite : favorites) {
    QAction* item = menu_.addAction(QString::fromStdString(favorite.Name));
    item->setToolTip(QString::fromStdString(favorite.Url));
    item->setData(QVariant::fromValue<qint64>(favorite.Id));
    const int64_t id = favorite.Id;
    connect(item, &QAction::triggered, this, [this, id] {
      // The last one with the identifier, as stored now.
      if (const std::optional<TFavorite> chosen = favorites_.Find(id); chosen && OnFavorite) {
        OnFavorite(*chosen);
      }
    });
  }
}
