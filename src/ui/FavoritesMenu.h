#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "ui/Favorites.h"
#include "ui/PublicSites.h"

class QAction;
class QMenu;

// An explorer's "&Favorites" menu: Add and Organize, the built-in submenus of public sites, and
// the stored favourites, listed afresh each time the menu opens.
class TFavoritesMenu : public QObject {
 public:
  TFavoritesMenu(QMenu& menu, QAction* add, QAction* organize,
                 const std::vector<TSiteGroup>& groups, TFavorites& favorites);

  std::function<void(const TFavorite& favorite)> OnFavorite;
  std::function<void(const std::string& url)> OnSite;

  // The stored favourites' items, as the open menu shows them.
  void Rebuild();

 private:
  QMenu& menu_;
  TFavorites& favorites_;
  int fixed_ = 0;
};
