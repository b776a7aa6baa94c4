#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QHBoxLayout;
class QTreeWidget;
class QWidget;
class TFavorites;
class TSucker;

// Pieces both explorers and the search window share.

// A command of the window, with the object name a language file uses for it.
QAction* NewCommand(QWidget* owner, const char* name, const char* caption,
                    const QKeySequence& shortcut = {});
// The address row: "Address: ", the editable box "PathBox" and a button for `go`, which Enter in
// the box and picking an entry of its list also run. `favoritesAdd` is enabled while the box
// holds text.
QComboBox* AddressRow(QWidget* parent, QHBoxLayout& row, QAction* go, QAction* favoritesAdd);
// A list of files to download: the commands that select, and the download command, which needs
// a selection and also answers a double click.
void WireFileList(QTreeWidget& list, QAction* selectAll, QAction* selectNone, QAction* download);
// Adds the address to the box's drop-down list unless it is there, and shows it.
void RememberAddress(QComboBox& box, const std::string& address);

// Asks for a favourite's name, given the proposal; nothing when cancelled. Tests answer instead.
using TAskFavoriteName = std::function<std::optional<QString>(const QString& proposal)>;
TAskFavoriteName FavoriteNameDialog(QWidget* parent);

// "&Add to Favorites...": proposes a name from the address and stores the favourite with the
// login when it is not the anonymous one; the options are saved.
void AddFavorite(TSucker& sucker, TFavorites& favorites, const TAskFavoriteName& ask,
                 const std::string& address, const std::string& scheme, const std::string& prefix,
                 const std::string& username = "", const std::string& password = "");
// "&Organize Favorites...": the modal organizer; its Ok removes and saves.
void OrganizeFavorites(TSucker& sucker, TFavorites& favorites, bool withLogin, QWidget* parent);
