#pragma once

#include <QMainWindow>

#include <memory>
#include <string>

#include "ui/ExplorerParts.h"
#include "ui/Favorites.h"
#include "ui/FileTypes.h"
#include "ui/RemoteCall.h"
#include "ui/SForm.h"
#include "ui/VisitedList.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QTreeWidget;
class TFavoritesMenu;
class THttpClient;
class TSucker;

// "Http Explorer": fetches a web page and lists the files it links to, to turn into downloads
// with the page as referer. The request runs off the window's thread; Abort cuts it at once.
// Redirections are followed (at most 5) and the final address is shown.
class TfoHttpExplorer : public TSFormOf<QMainWindow> {
 public:
  explicit TfoHttpExplorer(TSucker& sucker, QWidget* owner = nullptr);
  ~TfoHttpExplorer() override;

  QComboBox* PathBox;
  QTreeWidget* FileList;
  QProgressBar* Progress;
  QLabel* StatusText;
  QAction *actGo, *actBack, *actForward, *actAbort, *actRefresh, *actUpLevel, *actAddDownloads,
      *actSelectAll, *actSelectNone, *actFavoritesAdd, *actFavoritesOrg, *actExit;
  QMenu *BackMenu, *ForwardMenu, *FavoritesMenu;

  TAskFavoriteName AskFavoriteName;

  const std::string& CurrentPage() const { return currentPage_; }
  const TVisitedList& Visited() const { return visited_; }
  bool Busy() const { return call_.Busy(); }

  // Loads and lists the address box's address.
  void Go();
  void Back();
  void Forward();
  void Abort();
  void Refresh();
  void UpLevel();
  void DownloadSelected();
  void AddToFavorites();
  // A favourite, a built-in site or an earlier address: into the box, and go.
  void GoTo(const std::string& address);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildCommands();
  void BuildLayout();
  void UpdateMoves();
  void FillMoveMenu(QMenu& menu, bool before);
  void EndLoad(const QString& status);

  TSucker& sucker_;
  // A fresh client for each load, shared with its worker: a cut one stays cut.
  std::shared_ptr<THttpClient> client_;
  TRemoteCall call_;
  TFavorites favorites_;
  TFavoritesMenu* favoritesMenu_ = nullptr;
  TFileTypes types_;
  TVisitedList visited_;
  std::string currentPage_;
};
