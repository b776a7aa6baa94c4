/*
 * Runs an HTTP page browser in which Go fetches an address on a worker through call_ and collects
 * the files the page links to with PageFiles. The completion callback then fills FileList with
 * those files. Each fetch gets its own new THttpClient captured by its worker, so Abort or a new
 * Go can disconnect the running one without touching the next. visited_ holds the back and forward
 * history: Back, Forward and the history menus first move its index and then call Go. currentPage_
 * holds the page last asked for, and Refresh, UpLevel and each download's Referer all use it.
 */
#include "ui/FormHttpExplorer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassUtils.h"
#include "net/HttpClient.h"
#include "ui/FavoritesMenu.h"
#include "ui/PageFetch.h"
#include "ui/PublicSites.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// The fourth column holds each file's URL, and DownloadSelected reads it from there.
constexpr int kUrlColumn = 3;

}  // namespace

TfoHttpExplorer::TfoHttpExplorer(TSucker& sucker, QWidget* owner)
    : TSFormOf("TfoHttpExplorer", QStringLiteral("foHttpExplorer"), owner, Qt::Window),
      sucker_(sucker),
      client_(std::make_shared<THttpClient>()),
      call_(sucker),
      favorites_(sucker.HttpBrowser) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Http Explorer"));
  BuildCommands();
  BuildLayout();
  AskFavoriteName = FavoriteNameDialog(this);
  // With the history still empty, this leaves Back and Forward disabled.
  UpdateMoves();
  resize(720, 480);
  TranslateForm();
}

TfoHttpExplorer::~TfoHttpExplorer() {
  // The worker must not outlive the client it uses: cut it loose before the members go.
  call_.Drop();
  client_->Disconnect();
}

void TfoHttpExplorer::BuildCommands() {
  actGo = NewCommand(this, "actGo", "&Go");
  actBack = NewCommand(this, "actBack", "&Back", QKeySequence(Qt::ALT | Qt::Key_Left));
  actForward = NewCommand(this, "actForward", "&Forward", QKeySequence(Qt::ALT | Qt::Key_Right));
  actAbort = NewCommand(this, "actAbort", "&Abort", QKeySequence(Qt::Key_Escape));
  actRefresh = NewCommand(this, "actRefresh", "&Refresh", QKeySequence(Qt::Key_F5));
  actUpLevel = NewCommand(this, "actUpLevel", "&Up One Level");
  actAddDownloads = NewCommand(this, "actAddDownloads", "&Download Selected",
                               QKeySequence(Qt::CTRL | Qt::Key_Return));
  actSelectAll =
      NewCommand(this, "actSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A));
  actSelectNone =
      NewCommand(this, "actSelectNone", "Select &None", QKeySequence(Qt::CTRL | Qt::Key_N));
  actFavoritesAdd = NewCommand(this, "actFavoritesAdd", "&Add to Favorites...");
  actFavoritesOrg = NewCommand(this, "actFavoritesOrg", "&Organize Favorites...");
  actExit = NewCommand(this, "actExit", "&Exit", QKeySequence(Qt::ALT | Qt::Key_F4));

  connect(actGo, &QAction::triggered, this, &TfoHttpExplorer::Go);
  connect(actBack, &QAction::triggered, this, &TfoHttpExplorer::Back);
  connect(actForward, &QAction::triggered, this, &TfoHttpExplorer::Forward);
  connect(actAbort, &QAction::triggered, this, &TfoHttpExplorer::Abort);
  connect(actRefresh, &QAction::triggered, this, &TfoHttpExplorer::Refresh);
  connect(actUpLevel, &QAction::triggered, this, &TfoHttpExplorer::UpLevel);
  connect(actAddDownloads, &QAction::triggered, this, &TfoHttpExplorer::DownloadSelected);
  connect(actFavoritesAdd, &QAction::triggered, this, &TfoHttpExplorer::AddToFavorites);
  connect(actFavoritesOrg, &QAction::triggered, this,
          [this] { OrganizeFavorites(sucker_, favorites_, false, this); });
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  // Abort is enabled only while a page loads. Refresh and UpLevel need a page, so they are enabled
  // after the first successful load.
  actAbort->setEnabled(false);
  actRefresh->setEnabled(false);
  actUpLevel->setEnabled(false);
}

void TfoHttpExplorer::BuildLayout() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  file->addActions({actAddDownloads, actSelectAll, actSelectNone});
  file->addSeparator();
  file->addAction(actExit);
  QMenu* go = menuBar()->addMenu(QStringLiteral("&Go"));
  go->setObjectName(QStringLiteral("mnuGo"));
  go->addActions({actBack, actForward, actAbort, actRefresh, actUpLevel});
  FavoritesMenu = menuBar()->addMenu(QStringLiteral("F&avorites"));
  FavoritesMenu->setObjectName(QStringLiteral("mnuFavorites"));
  favoritesMenu_ = new TFavoritesMenu(*FavoritesMenu, actFavoritesAdd, actFavoritesOrg,
                                      PublicHttpSites(), favorites_);
  favoritesMenu_->OnFavorite = [this](const TFavorite& favorite) { GoTo(favorite.Url); };
  favoritesMenu_->OnSite = [this](const std::string& url) { GoTo(url); };

  // Both history menus are refilled from visited_ each time they are about to show.
  BackMenu = new QMenu(this);
  ForwardMenu = new QMenu(this);
  actBack->setMenu(BackMenu);
  actForward->setMenu(ForwardMenu);
  connect(BackMenu, &QMenu::aboutToShow, this, [this] { FillMoveMenu(*BackMenu, true); });
  connect(ForwardMenu, &QMenu::aboutToShow, this, [this] { FillMoveMenu(*ForwardMenu, false); });

  QToolBar* bar = addToolBar(QStringLiteral("Commands"));
  bar->setObjectName(QStringLiteral("tbCommands"));
  bar->addActions({actBack, actForward, actAbort, actRefresh, actUpLevel});
  bar->addSeparator();
  bar->addAction(actAddDownloads);

  auto* central = new QWidget(this);
  auto* address = new QHBoxLayout;
  PathBox = AddressRow(central, *address, actGo, actFavoritesAdd);

  FileList = new QTreeWidget(central);
  FileList->setObjectName(QStringLiteral("FileList"));
  FileList->setHeaderLabels(
      {QString(), QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Url")});
  FileList->setColumnWidth(0, 24);
  WireFileList(*FileList, actSelectAll, actSelectNone, actAddDownloads);
  auto* layout = new QVBoxLayout(central);
  layout->addLayout(address);
  layout->addWidget(FileList);
  setCentralWidget(central);

  StatusText = new QLabel(this);
  Progress = new QProgressBar(this);
  Progress->setMaximumWidth(160);
  Progress->hide();
  statusBar()->addWidget(StatusText, 1);
  statusBar()->addPermanentWidget(Progress);
}

void TfoHttpExplorer::UpdateMoves() {
  actBack->setEnabled(visited_.CanBack());
  actForward->setEnabled(visited_.CanForward());
}

void TfoHttpExplorer::FillMoveMenu(QMenu& menu, bool before) {
  menu.clear();
  const std::vector<std::string>& entries = visited_.Entries();
  // Example: with entries A, B, C, D at index 2, the back menu lists A and B and the forward menu
  // lists D.
  const int from = before ? 0 : visited_.Index() + 1;
  const int to = before ? visited_.Index() : static_cast<int>(entries.size());
  for (int i = from; i < to; ++i) {
    connect(menu.addAction(Text(entries[i])), &QAction::triggered, this, [this, i] {
      // Choosing an entry moves the history index before Go runs, so the history keeps its place.
      visited_.MoveTo(i);
      PathBox->setEditText(Text(visited_.Entries()[i]));
      UpdateMoves();
      Go();
    });
  }
  // An empty side gets a single disabled item instead of an empty menu.
  if (menu.isEmpty()) menu.addAction(Text(Msg().MenuNoRecent))->setEnabled(false);
}

void TfoHttpExplorer::Go() {
  std::string address = Trim(PathBox->currentText().toStdString());
  if (address.empty()) return;
  // A secure address stays secure.
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) {
    address = "http://" + address;
  }
  // A load still running is dropped and its client disconnected, so that only the new page fills
  // the list.
  if (call_.Busy()) {
    call_.Drop();
    client_->Disconnect();
  }
  RememberAddress(*PathBox, address);
  visited_.Record(address);
  UpdateMoves();
  currentPage_ = address;
  PathBox->setEnabled(false);
  actAbort->setEnabled(true);
  FileList->clear();
  types_.Clear();
  // With a range of 0 to 0, the bar shows a busy indicator until the first size notice arrives.
  Progress->setRange(0, 0);
  Progress->show();
  StatusText->setText(QStringLiteral("Connecting to ") + Text(address));

  // A fresh client is made for each load, because a dropped worker may still hold the previous
  // one.
  client_ = std::make_shared<THttpClient>();
  client_->ReadTimeout = static_cast<int>(sucker_.Options.HttpTimeOut);
  TSUtils::ApplyDefaultHttpProxy(client_->Proxy, sucker_.Proxies);
  client_->UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
  struct TLoad {
    std::string finalUrl;
    std::vector<TPageFile> files;
  };
  auto load = std::make_shared<TLoad>();
  call_.Run(
      [this, client = client_, load, address](const TRemoteCall::TPost& post) {
        int64_t shown = 0;
        const std::string page = TPageFetch::Get(
            *client, address, load->finalUrl, [this, &post, &shown](int64_t got, int64_t expected) {
              // A notice per 32 KiB is plenty for a progress bar.
              if (got - shown < (32 << 10) && got != expected) return;
              shown = got;
              post([this, got, expected] {
                // Counting in KiB keeps large sizes within int. An unknown total (expected of zero
                // or less) keeps the bar in busy mode.
                Progress->setRange(0, expected > 0 ? static_cast<int>(expected >> 10) : 0);
                Progress->setValue(static_cast<int>(got >> 10));
                StatusText->setText(QStringLiteral("Received %1 bytes").arg(got));
              });
            });
        // PageFiles is given the final URL that TPageFetch reported, not the address typed.
        load->files = PageFiles(page, load->finalUrl);
      },
      [this, load](const std::string& error) {
        if (error.empty()) {
          // When the fetch ended at another URL than the one asked for, that URL becomes
          // currentPage_ and is remembered in PathBox.
          if (load->finalUrl != currentPage_) {
            currentPage_ = load->finalUrl;
            RememberAddress(*PathBox, currentPage_);
          }
          for (const TPageFile& file : load->files) {
            auto* row = new QTreeWidgetItem(FileList);
            row->setIcon(0, types_.Icon(file.FileName));
            row->setText(1, Text(file.FileName));
            row->setText(2, types_.TypeName(file.FileName));
            row->setText(kUrlColumn, Text(file.Url));
          }
          FileList->resizeColumnToContents(1);
          actRefresh->setEnabled(true);
          actUpLevel->setEnabled(true);
        }
        // On success the status line is cleared; on failure it shows the error, and the list stays
        // empty because it was cleared at the start.
        EndLoad(error.empty() ? QString() : Text(error));
      });
}

void TfoHttpExplorer::EndLoad(const QString& status) {
  PathBox->setEnabled(true);
  // Puts currentPage_ back into PathBox; after a failure this is still the address that was asked
  // for.
  PathBox->setEditText(Text(currentPage_));
  actAbort->setEnabled(false);
  Progress->hide();
  StatusText->setText(status);
}

void TfoHttpExplorer::Abort() {
  // Does nothing when no load runs, so closeEvent can call it at any time.
  if (!call_.Busy()) return;
  call_.Drop();
  client_->Disconnect();
  EndLoad(QStringLiteral("Aborted"));
}

void TfoHttpExplorer::Back() {
  if (!visited_.CanBack()) return;
  // The history index moves first, so Go loads the entry it now points to.
  visited_.MoveTo(visited_.Index() - 1);
  PathBox->setEditText(Text(visited_.Entries()[visited_.Index()]));
  UpdateMoves();
  Go();
}

void TfoHttpExplorer::Forward() {
  if (!visited_.CanForward()) return;
  visited_.MoveTo(visited_.Index() + 1);
  PathBox->setEditText(Text(visited_.Entries()[visited_.Index()]));
  UpdateMoves();
  Go();
}

void TfoHttpExplorer::Refresh() {
  PathBox->setEditText(Text(currentPage_));
  Go();
}

void TfoHttpExplorer::UpLevel() {
  std::string page = currentPage_;
  if (!page.empty() && page.back() == '/') page.pop_back();
  if (!HasPathAfterHost(page)) return;
  page.resize(page.rfind('/') + 1);
  PathBox->setEditText(Text(page));
  Go();
}

void TfoHttpExplorer::DownloadSelected() {
  int added = 0;
  for (int i = 0; i < FileList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = FileList->topLevelItem(i);
    if (!row->isSelected()) continue;
    TSDownload* download = sucker_.AddDownload(row->text(kUrlColumn).toStdString());
    if (!download) continue;
    // Only HTTP downloads get the current page as their Referer; downloads of other kinds are
    // added without one.
    if (auto* http = dynamic_cast<TSDHttp*>(download)) http->Referer = currentPage_;
    ++added;
  }
  if (added > 0) sucker_.KickSchedulers();
}

void TfoHttpExplorer::AddToFavorites() {
  // HTTP favourites are stored without a login or password.
  AddFavorite(sucker_, favorites_, AskFavoriteName, Trim(PathBox->currentText().toStdString()),
              "http", "www.");
}

void TfoHttpExplorer::GoTo(const std::string& address) {
  PathBox->setEditText(Text(address));
  Go();
}

void TfoHttpExplorer::closeEvent(QCloseEvent* event) {
  // Cuts a running load before the window closes and deletes itself.
  Abort();
  event->accept();
}
