/*
 * Runs an FTP browsing window in which every server step (connect, change directory, list) runs on
 * a worker through call_ and fills a shared TStep. The completion callback then turns that step
 * into the shown directory and listing by way of Finish. Each worker captures client_ as a
 * shared_ptr, so Disconnect can abort the client and NewClient can replace it while a worker still
 * holds the old one. connected_, dir_, loginDir_ and location_ change only on the window's thread,
 * and ShowLocation rebuilds location_ from dir_ and loginDir_. Callers hand a login over through
 * pendingLogin_ and pendingPassword_, which they set just before Connect and clear right after.
 */
#include "ui/FormFtpExplorer.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "engine/ClassDownload.h"
#include "engine/ClassUtils.h"
#include "net/FtpClient.h"
#include "net/FtpError.h"
#include "ui/FavoritesMenu.h"
#include "ui/FtpAddress.h"
#include "ui/FtpLoginDialog.h"
#include "ui/PublicSites.h"
#include "ui/StatusBox.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Each file row keeps its full download URL (location_ plus the file name) under this role in
// column 0, and DownloadSelected reads it back from there.
constexpr int kUrlRole = Qt::UserRole;
// The login used when the address names none; AddToFavorites also compares against it to tell a
// login of the user's own from the anonymous one.
const char* const kAnonymous = "anonymous";

}  // namespace

// What one move on the server brought back to the window's thread.
struct TfoFtpExplorer::TStep {
  std::string loginDir;  // set once a connection logged in
  std::string dir;       // where the server is now
  // Set only after List has stored the entries, so Finish redraws the views only when a LIST
  // succeeded.
  bool listed = false;
  bool replyError = false;  // the server refused; the connection holds
  std::vector<TFtpListEntry> entries;
};

// client_ is built here only so that it is never null; NewClient replaces it in the body.
TfoFtpExplorer::TfoFtpExplorer(TSucker& sucker, QWidget* owner)
    : TSFormOf("TfoFtpExplorer", QStringLiteral("foFtpExplorer"), owner, Qt::Window),
      sucker_(sucker),
      client_(std::make_shared<TFtpClient>()),
      call_(sucker),
      favorites_(sucker.FtpBrowser) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("FTP Explorer"));
  // Replaces the plain client from the initializer list with one that carries the default FTP
  // proxy taken from sucker_.Proxies.
  NewClient();
  BuildCommands();
  BuildLayout();
  // The dialog is run modally, and only an accepted dialog lets ConnectWithLogin go on.
  AskLogin = [](TfoFtpLogin& dialog) { return dialog.exec() == QDialog::Accepted; };
  AskFavoriteName = FavoriteNameDialog(this);
  // Puts the actions into the disconnected state and dir_ at "/"; it touches PathBox, so it must
  // come after BuildLayout.
  SetConnected(false);
  resize(760, 520);
  TranslateForm();
}

TfoFtpExplorer::~TfoFtpExplorer() {
  // A running call ends at once; its worker is waited for as the members go.
  call_.Drop();
  client_->Abort();
}

// Each disconnection takes a fresh client because an aborted one is not used again; the proxy must
// be applied to every new client.
void TfoFtpExplorer::NewClient() {
  client_ = std::make_shared<TFtpClient>();
  TSUtils::ApplyDefaultFtpProxy(client_->Proxy, sucker_.Proxies);
}

void TfoFtpExplorer::BuildCommands() {
  actConnect = NewCommand(this, "actConnect", "&Connect", QKeySequence(Qt::ALT | Qt::Key_C));
  actConnectLogin = NewCommand(this, "actConnectLogin", "Connect With &Login...",
                               QKeySequence(Qt::ALT | Qt::Key_L));
  actDisconnect =
      NewCommand(this, "actDisconnect", "&Disconnect", QKeySequence(Qt::ALT | Qt::Key_D));
  actRefresh = NewCommand(this, "actRefresh", "&Refresh", QKeySequence(Qt::Key_F5));
  actUpLevel = NewCommand(this, "actUpLevel", "&Up One Level", QKeySequence(Qt::CTRL | Qt::Key_Up));
  actDownload = NewCommand(this, "actDownload", "&Download Selected",
                           QKeySequence(Qt::CTRL | Qt::Key_Return));
  actSelectAll =
      NewCommand(this, "actSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A));
  actSelectNone =
      NewCommand(this, "actSelectNone", "Select &None", QKeySequence(Qt::CTRL | Qt::Key_N));
  actDetailled = NewCommand(this, "actDetailled", "&Detailled View");
  actLargeIcons = NewCommand(this, "actLargeIcons", "&Large Icons");
  actSmallIcons = NewCommand(this, "actSmallIcons", "&Small Icons");
  actList = NewCommand(this, "actList", "&List");
  actViewStyle = NewCommand(this, "actViewStyle", "View");
  actFavoritesAdd = NewCommand(this, "actFavoritesAdd", "&Add to Favorites...");
  actFavoritesOrg = NewCommand(this, "actFavoritesOrg", "&Organize Favorites...");
  actExit = NewCommand(this, "actExit", "&Exit", QKeySequence(Qt::ALT | Qt::Key_F4));

  // The four view styles form an exclusive, checkable group, and each of them calls SetViewStyle
  // with itself.
  styles_ = new QActionGroup(this);
  for (QAction* style : {actDetailled, actLargeIcons, actSmallIcons, actList}) {
    style->setCheckable(true);
    styles_->addAction(style);
    connect(style, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
  }
  // Details is the starting style, which matches FileView as BuildLayout builds it, with its
  // header and all five columns visible.
  actDetailled->setChecked(true);
  connect(actViewStyle, &QAction::triggered, this, [this] {
    // Large icons, small icons, list, details, and round again.
    const QList<QAction*> order = {actLargeIcons, actSmallIcons, actList, actDetailled};
    // Example: with details checked, indexOf gives 3 and (3 + 1) % 4 = 0, so large icons come
    // next. If nothing is checked, indexOf gives -1 and the cycle starts at large icons.
    const int at = static_cast<int>(order.indexOf(styles_->checkedAction()));
    QAction* next = order[(at + 1) % order.size()];
    next->setChecked(true);
    SetViewStyle(next);
  });

  connect(actConnect, &QAction::triggered, this, &TfoFtpExplorer::Connect);
  connect(actConnectLogin, &QAction::triggered, this, &TfoFtpExplorer::ConnectWithLogin);
  connect(actDisconnect, &QAction::triggered, this, &TfoFtpExplorer::Disconnect);
  connect(actRefresh, &QAction::triggered, this, &TfoFtpExplorer::Refresh);
  connect(actUpLevel, &QAction::triggered, this, &TfoFtpExplorer::UpLevel);
  connect(actDownload, &QAction::triggered, this, &TfoFtpExplorer::DownloadSelected);
  connect(actFavoritesAdd, &QAction::triggered, this, &TfoFtpExplorer::AddToFavorites);
  connect(actFavoritesOrg, &QAction::triggered, this,
          [this] { OrganizeFavorites(sucker_, favorites_, true, this); });
  connect(actExit, &QAction::triggered, this, &QWidget::close);
}

void TfoFtpExplorer::BuildLayout() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  file->addActions({actConnect, actConnectLogin, actDisconnect});
  file->addSeparator();
  file->addAction(actExit);
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("mnuEdit"));
  edit->addActions({actDownload, actSelectAll, actSelectNone});
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("mnuView"));
  view->addActions({actRefresh, actUpLevel});
  view->addSeparator();
  view->addActions(styles_->actions());
  FavoritesMenu = menuBar()->addMenu(QStringLiteral("F&avorites"));
  FavoritesMenu->setObjectName(QStringLiteral("mnuFavorites"));
  // Fills FavoritesMenu from the built-in public sites and the stored favorites. A chosen favorite
  // goes through ChooseFavorite so that its login is used, while a built-in site goes through GoTo
  // with an anonymous login.
  favoritesMenu_ = new TFavoritesMenu(*FavoritesMenu, actFavoritesAdd, actFavoritesOrg,
                                      PublicFtpSites(), favorites_);
  favoritesMenu_->OnFavorite = [this](const TFavorite& favorite) { ChooseFavorite(favorite); };
  favoritesMenu_->OnSite = [this](const std::string& url) { GoTo(url); };

  QToolBar* bar = addToolBar(QStringLiteral("Commands"));
  bar->setObjectName(QStringLiteral("tbCommands"));
  bar->addActions({actConnect, actConnectLogin, actDisconnect});
  bar->addSeparator();
  bar->addActions({actRefresh, actUpLevel, actViewStyle, actDownload});

  auto* central = new QWidget(this);
  auto* address = new QHBoxLayout;
  // PathBox is the address combo: Connect reads it, and ShowLocation writes the current location
  // back into it.
  PathBox = AddressRow(central, *address, actConnect, actFavoritesAdd);

  DirectoryView = new QTreeWidget(central);
  DirectoryView->setObjectName(QStringLiteral("DirectoryView"));
  DirectoryView->setHeaderLabels({QStringLiteral("Directories")});
  DirectoryView->setRootIsDecorated(false);
  FileView = new QTreeWidget(central);
  FileView->setObjectName(QStringLiteral("FileView"));
  FileView->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Type"),
                             QStringLiteral("Size"), QStringLiteral("Date"),
                             QStringLiteral("Rights")});
  WireFileList(*FileView, actSelectAll, actSelectNone, actDownload);
  FileView->addActions(styles_->actions());
  StatusBox = new TStatusBox(central);

  auto* views = new QSplitter(Qt::Horizontal, central);
  views->addWidget(DirectoryView);
  views->addWidget(FileView);
  views->setStretchFactor(1, 3);
  auto* body = new QSplitter(Qt::Vertical, central);
  body->addWidget(views);
  body->addWidget(StatusBox);
  body->setStretchFactor(0, 4);
  auto* layout = new QVBoxLayout(central);
  layout->addLayout(address);
  layout->addWidget(body);
  setCentralWidget(central);

  // A directory is opened by its shown name; the ".." row goes up a level through OpenDirectory.
  connect(DirectoryView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { OpenDirectory(item->text(0)); });
}

// Only the details style shows the header and the Type to Rights columns; every style keeps the
// Filename column. Large icons are 32 pixels and every other style uses 16.
void TfoFtpExplorer::SetViewStyle(QAction* style) {
  const bool details = style == actDetailled;
  FileView->setHeaderHidden(!details);
  for (int column = 1; column < FileView->columnCount(); ++column) {
    FileView->setColumnHidden(column, !details);
  }
  const int size = style == actLargeIcons ? 32 : 16;
  FileView->setIconSize(QSize(size, size));
}

void TfoFtpExplorer::Note(const std::string& text) {
  StatusBox->Add(text);
}

// Connecting is offered only while disconnected. Going off clears location_ and resets dir_ so
// that nothing from the old session is shown, and it re-enables PathBox, which
// SetControlsEnabled(false) may have left disabled during a failed or cut call.
void TfoFtpExplorer::SetConnected(bool on) {
  connected_ = on;
  actConnect->setEnabled(!on);
  actConnectLogin->setEnabled(!on);
  actDisconnect->setEnabled(on);
  actRefresh->setEnabled(on);
  actUpLevel->setEnabled(on);
  if (!on) {
    location_.clear();
    dir_ = "/";
    PathBox->setEnabled(true);
  }
}

void TfoFtpExplorer::SetControlsEnabled(bool on) {
  PathBox->setEnabled(on);
  DirectoryView->setEnabled(on);
  FileView->setEnabled(on);
}

void TfoFtpExplorer::ShowLocation() {
  // While connected, location_ is rebuilt from the client's user, host, port and dir_, with the
  // path made relative to loginDir_. Disconnected, the last location_ is shown, which is empty
  // after SetConnected(false).
  if (connected_) {
    location_ = TFtpAddress::Location(client_->User, client_->Host, client_->Port,
                                      TFtpAddress::UrlDir(dir_, loginDir_));
  }
  PathBox->setEditText(Text(location_));
}

void TfoFtpExplorer::Connect() {
  const std::string address = Trim(PathBox->currentText().toStdString());
  // Beeps when there is nothing to do: an empty address, the address already shown, or a call
  // still running.
  if (address.empty() || address == location_ || call_.Busy()) {
    QApplication::beep();
    PathBox->setFocus();
    return;
  }
  const TFtpAddress target = TFtpAddress::Parse(address);
  // A different host, a different port or a different login named in the address needs a new
  // session, so the current one is dropped first. Example: connected as anonymous to host/pub/,
  // typing host/pub/incoming/ keeps the session and only sends CWD.
  if (connected_ && (target.Host != client_->Host || target.Port != client_->Port ||
                     (target.HasLogin && target.Login != client_->User))) {
    Disconnect();
  }
  if (connected_) {
    const std::string dir = TFtpAddress::ServerDir(target.Dir, loginDir_);
    Note("CWD " + dir);
    Move(dir, [dir](TFtpClient& client) { client.ChangeDir(dir); });
    return;
  }

  // A login written in the address overrides one set by the dialog or a favourite. Its password
  // replaces the pending one only when the address carries one.
  if (target.HasLogin) {
    loginPending_ = true;
    pendingLogin_ = target.Login;
    if (target.HasPassword) pendingPassword_ = target.Password;
  }
  // With no pending login the session is anonymous, using the configured e-mail address as the
  // password.
  std::string login = kAnonymous;
  std::string password = sucker_.Options.AnonEmail;
  if (loginPending_) {
    login = pendingLogin_;
    password = pendingPassword_;
    // Example key: "bob@host:21". The key leaves the password out, so it matches the address
    // ShowLocation later puts in PathBox.
    const std::string key = login + "@" + target.Host + ":" + std::to_string(target.Port);
    // An address the window showed carries no password: the one used before still holds.
    if (password.empty() && !target.HasPassword && passwords_.count(key)) {
      password = passwords_[key];
    }
    // Whatever password is used is stored, so that retyping the shown address, which has no
    // password, reconnects with it.
    passwords_[key] = password;
  }
  // The pending fields are cleared whether or not they were used, so they apply to this one
  // connection only.
  loginPending_ = false;
  pendingLogin_.clear();
  pendingPassword_.clear();

  client_->Host = target.Host;
  client_->Port = target.Port;
  client_->User = login;
  client_->Password = password;
  client_->Passive = sucker_.Options.FtpPassive;
  client_->ReadTimeout = static_cast<int>(sucker_.Options.FtpTimeOut);
  // The views and PathBox stay disabled until the completion callback, but Disconnect is enabled
  // so that a slow connection can be cut.
  SetControlsEnabled(false);
  actConnect->setEnabled(false);
  actConnectLogin->setEnabled(false);
  actDisconnect->setEnabled(true);
  Note("Connecting to " + target.Host + ":" + std::to_string(target.Port));

  // The step is shared by the worker, which fills it, and the completion callback, which reads it.
  auto step = std::make_shared<TStep>();
  const std::string urlDir = target.Dir;
  call_.Run(
      [this, shared = client_, step, urlDir](const TRemoteCall::TPost& post) {
        TFtpClient& client = *shared;
        const auto note = [this, &post](const std::string& text) {
          post([this, text] { Note(text); });
        };
        client.Connect(true);
        std::string loginDir = client.CurrentDir();
        // Makes loginDir end in '/' so that ServerDir and UrlDir can join paths to it. Example:
        // "/home/bob" becomes "/home/bob/", and an empty reply becomes "/".
        if (loginDir.empty() || loginDir.back() != '/') loginDir += '/';
        step->loginDir = loginDir;
        step->dir = loginDir;
        note("Connected");
        // A URL path of "/" means the login directory itself, so no CWD is sent.
        if (urlDir != "/") {
          const std::string dir = TFtpAddress::ServerDir(urlDir, loginDir);
          note("CWD " + dir);
          try {
            client.ChangeDir(dir);
            step->dir = dir;
          } catch (const EFtpError& e) {
            // The login worked, the directory did not: the login directory is listed instead.
            note(e.what());
          }
        }
        List(client, *step, note);
      },
      [this, step](const std::string& error) {
        // An empty loginDir means the failure came before the login directory was read, so nothing
        // is kept: the client is aborted and replaced and the window returns to disconnected. Past
        // that point the session counts as connected even when LIST failed, and Finish decides
        // what stays.
        if (step->loginDir.empty()) {
          Note(error);
          client_->Abort();
          NewClient();
          SetConnected(false);
          SetControlsEnabled(true);
          return;
        }
        // Must be set before Finish, because ShowLocation builds the URL path relative to
        // loginDir_.
        loginDir_ = step->loginDir;
        SetConnected(true);
        Finish(*step, error);
      });
}

// Only an EFtpError counts as a server refusal. Any other exception leaves replyError false, so
// Finish treats it as a broken connection and disconnects.
void TfoFtpExplorer::List(TFtpClient& client, TStep& step, const TNote& note) {
  note("LIST");
  try {
    client.List("", true);
  } catch (const EFtpError&) {
    step.replyError = true;
    throw;
  }
  step.entries = client.Entries();
  step.listed = true;
}

void TfoFtpExplorer::Move(const std::string& dir, std::function<void(TFtpClient&)> move) {
  // Ignored when disconnected or while a call runs, so at most one call uses the client at a time.
  if (!connected_ || call_.Busy()) return;
  SetControlsEnabled(false);
  auto step = std::make_shared<TStep>();
  // step->dir starts as the current directory, so if the change is refused, Finish leaves dir_
  // where it was.
  step->dir = dir_;
  call_.Run(
      [this, shared = client_, step, dir, move](const TRemoteCall::TPost& post) {
        TFtpClient& client = *shared;
        const auto note = [this, &post](const std::string& text) {
          post([this, text] { Note(text); });
        };
        // A null move, as from Refresh, lists the current directory without sending CWD.
        if (move) {
          try {
            move(client);
          } catch (const EFtpError&) {
            step->replyError = true;
            throw;
          }
        }
        step->dir = dir;
        List(client, *step, note);
      },
      [this, step](const std::string& error) { Finish(*step, error); });
}

void TfoFtpExplorer::Finish(const TStep& step, const std::string& error) {
  if (!error.empty()) Note(error);
  // Example: a refused CWD sets replyError, so the error is only noted and the old place and
  // listing stay. A reset or timeout leaves it false and disconnects the window.
  if (!error.empty() && !step.replyError) {
    // Not a refusal but a broken connection.
    Disconnect();
    return;
  }
  dir_ = step.dir;
  ShowLocation();
  // When LIST failed, the views keep the previous listing.
  if (step.listed) ShowListing(step.entries);
  SetControlsEnabled(true);
}

void TfoFtpExplorer::ShowListing(const std::vector<TFtpListEntry>& entries) {
  RememberAddress(*PathBox, location_);
  DirectoryView->clear();
  FileView->clear();
  types_.Clear();
  // The ".." row always comes first, so a double-click can go up even from an empty directory.
  new QTreeWidgetItem(DirectoryView, {QStringLiteral("..")});
  const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon link = style()->standardIcon(QStyle::SP_DirLinkIcon);
  for (const TFtpListEntry& entry : entries) {
    const std::string& name = entry.FileName;
    const bool isLink = entry.ItemType == TFtpItemType::SymbolicLink;
    // A symbolic link without a dot in its name is shown as a directory. A link such as
    // "readme.txt" falls through to the file rows.
    if (isLink && name.find('.') == std::string::npos) {
      (new QTreeWidgetItem(DirectoryView, {Text(name)}))->setIcon(0, link);
    } else if (entry.ItemType == TFtpItemType::Directory) {
      // The server's own "." and ".." entries are skipped, since ".." was already added at the
      // top.
      if (!name.empty() && name != "." && name != "..") {
        (new QTreeWidgetItem(DirectoryView, {Text(name)}))->setIcon(0, folder);
      }
    } else {
      auto* row = new QTreeWidgetItem(FileView);
      row->setText(0, Text(name));
      row->setText(1, types_.TypeName(name));
      row->setText(2, Text(TSucker::FormatSize(entry.Size)));
      // An entry without a date (ModifiedDate of zero or less) leaves the Date cell empty.
      row->setText(3, entry.ModifiedDate > 0 ? Text(FormatLogTime(entry.ModifiedDate)) : QString());
      row->setText(4, Text(entry.Permissions[0] + entry.Permissions[1] + entry.Permissions[2]));
      row->setIcon(0, types_.Icon(name));
      // Finish has just rebuilt location_ through ShowLocation, so it names the directory being
      // listed.
      row->setData(0, kUrlRole, Text(location_ + name));
    }
  }
  FileView->resizeColumnToContents(0);
  Note("LIST RECEIVED");
}

void TfoFtpExplorer::ConnectWithLogin() {
  TfoFtpLogin dialog(this);
  if (!AskLogin(dialog)) return;
  // The dialog's address goes into PathBox, where Connect reads it.
  PathBox->setEditText(dialog.Address->text());
  loginPending_ = true;
  pendingLogin_ = dialog.Login->text().toStdString();
  pendingPassword_ = dialog.Password->text().toStdString();
  Connect();
  // Cleared again because Connect can return before clearing them itself, for example on an empty
  // address or on a CWD within the same session.
  loginPending_ = false;
  pendingLogin_.clear();
  pendingPassword_.clear();
}

void TfoFtpExplorer::Disconnect() {
  call_.Drop();
  // Abort, not Disconnect: it also stops a worker that has not reached the network yet.
  client_->Abort();
  // The aborted client is replaced so that the next Connect starts fresh. A worker still holding
  // the old one keeps it alive through its own shared_ptr.
  NewClient();
  DirectoryView->clear();
  FileView->clear();
  SetConnected(false);
  SetControlsEnabled(true);
  Note("Disconnected");
}

void TfoFtpExplorer::Refresh() {
  // Lists dir_ again without CWD; Move ignores this when disconnected or busy.
  Move(dir_, nullptr);
}

void TfoFtpExplorer::UpLevel() {
  // This guard is repeated here so that no "CWD" note is written for a move that Move would
  // ignore.
  if (!connected_ || call_.Busy()) return;
  const std::string parent = TFtpAddress::ParentDir(dir_);
  Note("CWD " + parent);
  Move(parent, [parent](TFtpClient& client) { client.ChangeDir(parent); });
}

void TfoFtpExplorer::OpenDirectory(const QString& name) {
  if (name == QStringLiteral("..")) {
    UpLevel();
    return;
  }
  if (!connected_ || call_.Busy()) return;
  // Example: with dir_ "/pub/" and the name "linux", the target is "/pub/linux/".
  const std::string dir = dir_ + name.toStdString() + "/";
  Note("CWD " + dir);
  Move(dir, [dir](TFtpClient& client) { client.ChangeDir(dir); });
}

void TfoFtpExplorer::DownloadSelected() {
  int added = 0;
  for (int i = 0; i < FileView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = FileView->topLevelItem(i);
    if (!row->isSelected()) continue;
    // Rows whose URL AddDownload refuses (null result) are skipped. The schedulers are kicked
    // once, and only when at least one download was added.
    TSDownload* download = sucker_.AddDownload(row->data(0, kUrlRole).toString().toStdString());
    if (!download) continue;
    // Each download carries the session's own login and password, so files from a logged-in
    // session can be fetched.
    download->Login = client_->User;
    download->Password = client_->Password;
    ++added;
  }
  if (added > 0) sucker_.KickSchedulers();
}

void TfoFtpExplorer::AddToFavorites() {
  // The login is stored only when it is not anonymous, and the password only when it is not the
  // anonymous e-mail address. While disconnected, neither is stored.
  const bool own = connected_ && client_->User != kAnonymous;
  const bool ownPassword = connected_ && client_->Password != sucker_.Options.AnonEmail;
  AddFavorite(sucker_, favorites_, AskFavoriteName, Trim(PathBox->currentText().toStdString()),
              "ftp", "ftp.", own ? client_->User : "", ownPassword ? client_->Password : "");
}

void TfoFtpExplorer::ChooseFavorite(const TFavorite& favorite) {
  // Disconnecting first clears location_, so Connect neither beeps at the same address nor reuses
  // the old session.
  if (connected_ || call_.Busy()) Disconnect();
  PathBox->setEditText(Text(favorite.Url));
  loginPending_ = true;
  // A favourite without a username or password connects anonymously, with the configured e-mail
  // address as the password.
  pendingLogin_ = favorite.Username.value_or(kAnonymous);
  pendingPassword_ = favorite.Password.value_or(sucker_.Options.AnonEmail);
  Connect();
  loginPending_ = false;
  pendingLogin_.clear();
  pendingPassword_.clear();
}

void TfoFtpExplorer::GoTo(const std::string& address) {
  // Disconnecting clears location_, so Connect does not beep when the address equals the one last
  // shown.
  if (connected_ || call_.Busy()) Disconnect();
  PathBox->setEditText(Text(address));
  Connect();
}

void TfoFtpExplorer::closeEvent(QCloseEvent* event) {
  // The worker is stopped while the window still exists; WA_DeleteOnClose then deletes it.
  if (connected_ || call_.Busy()) Disconnect();
  event->accept();
}
