#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/FtpListEntry.h"
#include "ui/ExplorerParts.h"
#include "ui/Favorites.h"
#include "ui/FileTypes.h"
#include "ui/RemoteCall.h"
#include "ui/SForm.h"

class QActionGroup;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class TFavoritesMenu;
class TFtpClient;
class TStatusBox;
class TSucker;
class TfoFtpLogin;

// "FTP Explorer": logs in to an FTP server, walks its directories and turns the chosen files
// into downloads. The network calls run off the window's thread; Disconnect cuts them at once.
// Paths are those of FTP URLs: relative to the login directory. The password is never shown.
class TfoFtpExplorer : public TSFormOf<QMainWindow> {
 public:
  explicit TfoFtpExplorer(TSucker& sucker, QWidget* owner = nullptr);
  ~TfoFtpExplorer() override;

  QComboBox* PathBox;
  QTreeWidget* DirectoryView;
  QTreeWidget* FileView;
  TStatusBox* StatusBox;
  QAction *actConnect, *actConnectLogin, *actDisconnect, *actRefresh, *actUpLevel, *actDownload,
      *actSelectAll, *actSelectNone, *actDetailled, *actLargeIcons, *actSmallIcons, *actList,
      *actViewStyle, *actFavoritesAdd, *actFavoritesOrg, *actExit;
  QMenu* FavoritesMenu;

  // What the window asks the user; tests answer instead.
  std::function<bool(TfoFtpLogin& dialog)> AskLogin;
  TAskFavoriteName AskFavoriteName;

  // "ftp://[login@]host[:port]/dir/"; empty while disconnected.
  const std::string& Location() const { return location_; }
  bool Connected() const { return connected_; }
  bool Busy() const { return call_.Busy(); }

  // The commands (see the actions).
  void Connect();
  void ConnectWithLogin();
  void Disconnect();
  void Refresh();
  void UpLevel();
  void OpenDirectory(const QString& name);
  void DownloadSelected();
  void AddToFavorites();
  void ChooseFavorite(const TFavorite& favorite);
  // A built-in site or any address: disconnects first, then connects.
  void GoTo(const std::string& address);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct TStep;

  void BuildCommands();
  void BuildLayout();
  void Note(const std::string& text);
  void SetConnected(bool on);
  void SetControlsEnabled(bool on);
  // Runs a move on the server: `move` changes the directory (null: none), then the directory
  // is listed. On success the window shows `dir`; on failure the previous place stays.
  void Move(const std::string& dir, std::function<void(TFtpClient&)> move);
  void NewClient();
  using TNote = std::function<void(const std::string& text)>;
  // Worker side: LIST into the step.
  static void List(TFtpClient& client, TStep& step, const TNote& note);
  // Window side: shows where a move ended and what it listed.
  void Finish(const TStep& step, const std::string& error);
  void ShowListing(const std::vector<TFtpListEntry>& entries);
  void ShowLocation();
  void SetViewStyle(QAction* style);

  TSucker& sucker_;
  // Shared with the worker; a disconnection aborts it for good and takes a fresh one.
  std::shared_ptr<TFtpClient> client_;
  TRemoteCall call_;
  TFavorites favorites_;
  TFavoritesMenu* favoritesMenu_ = nullptr;
  QActionGroup* styles_ = nullptr;
  TFileTypes types_;
  bool connected_ = false;
  std::string loginDir_ = "/";
  std::string dir_ = "/";  // the server's directory, absolute
  std::string location_;
  // Set by the login dialog or a favourite just before a connection.
  bool loginPending_ = false;
  std::string pendingLogin_;
  std::string pendingPassword_;
  // The passwords used in this window, by "login@host:port": the shown addresses leave them out.
  std::map<std::string, std::string> passwords_;
};
