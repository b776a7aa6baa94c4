#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "ui/Favorites.h"
#include "ui/SForm.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Add Favorite": the name of a new favourite; Ok is refused while it is empty.
class TfoAddFavorite : public TSFormOf<QDialog> {
 public:
  TfoAddFavorite(const QString& proposal, QWidget* parent);
  QLineEdit* Name;
  void accept() override;
};

// "Organize Favorites": shows the favourites, removes the selected ones on Ok.
class TfoOrganizeFavorites : public TSFormOf<QDialog> {
 public:
  // `withLogin`: the FTP version, which also shows login and (masked) password.
  TfoOrganizeFavorites(TFavorites& favorites, bool withLogin, QWidget* parent);
  QListWidget* List;
  QPushButton* Remove;
  QLabel* Info;
  // The favourites removed with "&Remove" leave the store.
  void Apply();

 private:
  void ShowSelected();

  TFavorites& favorites_;
  std::vector<TFavorite> shown_;
  std::vector<int64_t> removed_;
  bool withLogin_;
};
