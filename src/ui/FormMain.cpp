/*
 * Builds the main window and connects it to the controller `sucker_`. It stacks the pages (one
 * download list per protocol, the project list, the history list and a news page), adds a side
 * bar, a status bar and an optional tray icon, and routes every menu and toolbar action through
 * ConnectCommand or ConnectToggle so each runs under Guarded. Subscribe installs controller hooks
 * that push download, project, history, speed and option changes into the widgets, plus output
 * callbacks the controller calls for tray, balloons, hints, sound and progress. The constructor
 * fixes the build order, Open shows the window afterwards, and the destructor clears every
 * callback that captures the window.
 */
#include "ui/FormMain.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/RegistryFile.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "engine/ClassDNntp.h"
#include "engine/ClassDownload.h"
#include "engine/NzbImport.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryCategory.h"
#include "news/NzbFile.h"
#include "platform/MorvexHome.h"
#include "project/ClassProject.h"
#include "project/CommaText.h"
#include "project/ProjectReopen.h"
#include "ui/BatchWindow.h"
#include "ui/ColumnWidths.h"
#include "ui/DownloadList.h"
#include "ui/DropWindow.h"
#include "ui/FormAbout.h"
#include "ui/FormCategories.h"
#include "ui/FormFtpExplorer.h"
#include "ui/FormHttpExplorer.h"
#include "ui/FormNntpExplorer.h"
#include "ui/FormOptions.h"
#include "ui/FormSearch.h"
#include "ui/FormStatistics.h"
#include "ui/Guard.h"
#include "ui/HintWindow.h"
#include "ui/HistoryList.h"
#include "ui/Icons.h"
#include "ui/ListDelegate.h"
#include "ui/ListExport.h"
#include "ui/ListImport.h"
#include "ui/MainActions.h"
#include "ui/MainToolBar.h"
#include "ui/NewJobWizard.h"
#include "ui/NewsPage.h"
#include "ui/NewsProperties.h"
#include "ui/ProgramVersion.h"
#include "ui/ProgressWindow.h"
#include "ui/ProjectEndDialog.h"
#include "ui/ProjectList.h"
#include "ui/ProjectProperties.h"
#include "ui/PropertiesDialog.h"
#include "ui/QtCaptureDialogs.h"
#include "ui/SearchEngines.h"
#include "ui/ShippedPages.h"
#include "ui/SideBar.h"
#include "ui/SoundPlayer.h"
#include "ui/SpeedGraphView.h"
#include "ui/UrlDrop.h"
#include "ui/WindowRect.h"
#include "ui/WindowTranslator.h"

namespace {

// Partial files in the download folder are the program's own; elsewhere the user chose the
// folder, and deleting stays his explicit choice.
bool AllInFolder(const std::vector<TSDownload*>& downloads, const std::string& folder) {
  // all_of is true for an empty list. Otherwise each file name must begin with the folder:
  // rfind(folder, 0) == 0 is a prefix test. With folder "/home/u/dl" and file "/home/u/dl/a.zip"
  // it gives true. An empty folder gives false for any non-empty list.
  return std::all_of(downloads.begin(), downloads.end(), [&](const TSDownload* d) {
    return !folder.empty() && d->Filename.rfind(folder, 0) == 0;
  });
}

// The same constants act as the dialogs' filter lists and as the preselected filter, so the
// preselection matches one entry of the list exactly.
const QString kHtmlFilter = QStringLiteral("Html File (*.html *.htm)");
const QString kGrxFilter = QStringLiteral("GetRight File (*.grx)");
const QString kListFilter = QStringLiteral("List File (*.lst *.url)");
const QString kCsvFilter = QStringLiteral("Csv File (*.csv)");
const QString kXmlFilter = QStringLiteral("Xml File (*.xml)");
const QString kNzbFilter = QStringLiteral("NZB File (*.nzb)");

// fromStdString reads the bytes as UTF-8. CRLF pairs from controller messages become single LF so
// labels and dialogs show one line break, not two.
QString Text(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The order is shared by all three download lists; TDownloadList::kUrlCell indexes into it, and
// BuildPages removes that entry for the news list.
QStringList DownloadColumns() {
  return {QStringLiteral("File"),  QStringLiteral("Size"),  QStringLiteral("Progress"),
          QStringLiteral("Speed"), QStringLiteral("Left"),  QStringLiteral("Project"),
          QStringLiteral("URL"),   QStringLiteral("Status")};
}

}  // namespace

// capture_ is handed a reference to *captureDialogs_, so the dialogs must exist first. The
// dialogs' filter callback reaches capture_ only when it is called, after construction has
// finished.
TfoMain::TfoMain(TSucker& sucker)
    : sucker_(sucker),
      actions_(std::make_unique<TMainActions>(*this)),
      captureDialogs_(std::make_unique<TQtCaptureDialogs>(
          sucker, [this](const std::string& pattern) { return capture_->AddFilter(pattern); },
          this)),
      capture_(std::make_unique<TSCapture>(sucker, *captureDialogs_)),
      caption_(QStringLiteral("Morvex")),
      sound_(std::make_unique<TSoundPlayer>()) {
  setObjectName(QStringLiteral("foMain"));
  setWindowIcon(TrayIcon(true));
  // The toolbar layout is kept in a registry file under the controller's home folder; it is
  // restored further down, after the actions are connected.
  toolBar_ = std::make_unique<TMainToolBar>(*actions_->ToolBar, *menuBar(),
                                            TRegistryFile::InHome(sucker_.Home()));
  // The folder lambda is evaluated on each use, so the dialogs follow a download folder changed
  // later in the options.
  Prompts = TPrompts::Dialogs(this, [this] { return Text(sucker_.DownloadDir()); });
  // BuildPages must run before BuildSideBar, because the splitter built there takes pages_ as its
  // second pane.
  BuildPages();
  BuildSideBar();
  BuildStatusBar();
  // The tray is built before ApplyOptions, which sets its visibility from MinimizeTray.
  BuildTray();
  LoadVendorPages();
  RestoreColumns();
  ApplyOptions();
  // The widgets are built in English; only other languages load a translation file.
  if (sucker_.Options.Language != "English") ApplyLanguage();
  UpdateTitle();
  // Populate lists what the controller already holds; Subscribe then forwards the changes that
  // come after.
  Populate();
  Connect();
  toolBar_->Restore();
  Subscribe();
  PlaceWindow();
  // This matches the Downloads section selected in BuildSideBar.
  ShowPage(httpList_);
  // force skips the one-second throttle in RefreshStatus, so the panels have text from the start.
  RefreshStatus(true);
}

TfoMain::~TfoMain() {
  // translator_ is a member about to go, so forms must stop using it; Unsubscribe then drops every
  // hook and output that captures this window.
  TSForm::SetLanguage(nullptr);
  Unsubscribe();
}

// ---------------------------------------------------------------- construction

void TfoMain::BuildPages() {
  pages_ = new QStackedWidget(this);
  httpList_ = new TDownloadList(QStringLiteral("HttpList"), DownloadColumns(), pages_);
  ftpList_ = new TDownloadList(QStringLiteral("FtpList"), DownloadColumns(), pages_);
  // Example: the eight shared columns become seven once URL is removed, and "File" is renamed
  // "Message".
  QStringList news = DownloadColumns();
  news.removeAt(TDownloadList::kUrlCell);
  news.first() = QStringLiteral("Message");
  nntpList_ = new TDownloadList(QStringLiteral("NntpList"), news, pages_);

  projectList_ = new TProjectList(pages_);
  // The list resolves a project id through the controller whenever it needs the object, rather
  // than holding project pointers.
  projectList_->Find = [this](int id) { return sucker_.Projects.FindById(id); };
  // With ActionsContextMenu a right click shows the widget's own actions as its menu.
  projectList_->setContextMenuPolicy(Qt::ActionsContextMenu);
  projectList_->addActions(
      {actions_->DownloadPlay, actions_->DownloadPause, actions_->DownloadStop});
  projectList_->addAction(actions_->Properties);
  connect(projectList_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
  // A double click takes the same guarded path as the Properties command.
  connect(projectList_, &QTreeWidget::itemDoubleClicked, this,
          [this] { Guarded(sucker_, [this] { ShowProperties(); }); });

  historyList_ = new THistoryList(pages_);

  // Each download list gets the same lookup, context menu and handlers. They join the stack in the
  // order http, ftp, nntp, ahead of the project and history lists.
  for (TDownloadList* list : {httpList_, ftpList_, nntpList_}) {
    list->Find = [this](const std::string& id) { return FindDownload(id); };
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->addActions(actions_->DownloadListMenu());
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded(sucker_, [this] { ShowProperties(); }); });
    pages_->addWidget(list);
  }
  historyList_->setContextMenuPolicy(Qt::ActionsContextMenu);
  historyList_->addActions(actions_->HistoryListMenu());
  pages_->addWidget(projectList_);
  pages_->addWidget(historyList_);
  newsPage_ = new TNewsPage(sucker_, pages_);
  // Links from the news page go through OpenInBrowser, and so through the capture's browser
  // opener.
  newsPage_->OpenLink = [this](const std::string& url) { OpenInBrowser(url); };
  pages_->addWidget(newsPage_);
}

void TfoMain::BuildSideBar() {
  sideBar_ = new TSideBar(this);
  TMainActions& a = *actions_;
  sideBar_->AddSection(QStringLiteral("&Main"), {a.News, a.NewJob, a.Options});
  // AddSection returns the section index, which is kept to select the Downloads section below.
  const int downloads =
      sideBar_->AddSection(QStringLiteral("&Downloads"), {a.Projects, a.Web, a.File, a.Newsgroups});
  // The History section starts empty; BuildCategoryViews fills it, now and again after every
  // category edit.
  historySection_ = sideBar_->AddSection(QStringLiteral("&History"), {});
  BuildCategoryViews();
  sideBar_->AddSection(QStringLiteral("He&lp"), {a.Help, a.Support, a.About});
  // The window opens on the HTTP list: its section is the one shown.
  sideBar_->setCurrentIndex(downloads);
  sideBar_->FitTitles();

  splitter_ = new QSplitter(this);
  splitter_->addWidget(sideBar_);
  splitter_->addWidget(pages_);
  // Stretch goes to the pages, so extra width on resize widens the lists and not the side bar; the
  // pages cannot be collapsed.
  splitter_->setStretchFactor(1, 1);
  splitter_->setCollapsible(1, false);
  // BarWidth is raised to at least 40 px, and the pages start at least 600 px wide or as wide as
  // the bar. BarWidth 20 gives {40, 600}; BarWidth 700 gives {700, 700}.
  const int bar = static_cast<int>(std::max<int64_t>(sucker_.Options.BarWidth, 40));
  splitter_->setSizes({bar, std::max(bar, 600)});
  setCentralWidget(splitter_);
}

void TfoMain::BuildCategoryViews() {
  TMainActions& a = *actions_;
  // Earlier category actions are taken out of the Views group and deleted, so a rerun after an
  // edit does not duplicate them.
  for (QAction* view : categoryViews_) {
    a.Views->removeAction(view);
    delete view;
  }
  categoryViews_.clear();
  // The side bar's history section lists the four fixed views and then one view per category.
  QList<QAction*> history{a.HistoryToday, a.HistoryWeek, a.HistoryMonth, a.HistoryAll};
  const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
  for (int i = 0; i < sucker_.Categories.Count(); ++i) {
    const TSHistoryCategory& category = *sucker_.Categories.Items(i);
    const QString icon = QString::fromStdString(category.LargeIconPath());
    // The category's own large icon is used when that file exists; otherwise the style's folder
    // icon is used.
    auto* view = new QAction(QFileInfo(icon).isFile() ? QIcon(icon) : folder,
                             QString::fromStdString(category.Name), this);
    view->setObjectName(QStringLiteral("actCategory") + QString::number(category.Id));
    view->setCheckable(true);
    // ShowHistory compares data().toInt() with the filter's category id to check the matching
    // view.
    view->setData(category.Id);
    a.Views->addAction(view);
    categoryViews_.append(view);
    history.append(view);
    // The id is copied, so the command does not depend on the category object, which a later edit
    // may remove.
    const int32_t id = category.Id;
    ConnectCommand(view, [this, id] { ShowHistory({THistoryFilter::TKind::Category, id}); });
  }
  sideBar_->SetSection(historySection_, history);
}

void TfoMain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  // Each text panel is at least 110 px wide. The hint panel, added with stretch 1, takes the
  // remaining width.
  auto panel = [&](const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(110);
    return label;
  };
  speedPanel_ = panel("StatusSpeed");
  graphPanel_ = new TSpeedGraphView(this);
  filesPanel_ = panel("StatusFiles");
  sizePanel_ = panel("StatusSize");
  hintPanel_ = panel("StatusHint");
  // The order of addWidget sets the panel numbers PanelText uses: speed 0, graph 1, files 2, size
  // 3, hint 4.
  bar->addWidget(speedPanel_);
  bar->addWidget(graphPanel_);
  bar->addWidget(filesPanel_);
  bar->addWidget(sizePanel_);
  bar->addWidget(hintPanel_, 1);
}

void TfoMain::BuildTray() {
  // Without a system tray tray_ is not created, and every later use of tray_ in this window tests
  // it first.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(TrayIcon(sucker_.TrayOn()), this);
  tray_->setContextMenu(actions_->Tray);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    Guarded(sucker_, [this, why] { TrayActivated(why); });
  });
  // The icon is shown only with MinimizeTray; ApplyOptions keeps this in step when the option
  // changes.
  tray_->setVisible(sucker_.Options.MinimizeTray);
}

void TfoMain::ConnectCommand(QAction* action, std::function<void()> command) {
  // Each command is moved into its own lambda and runs under Guarded with the controller, as do
  // all the window's commands.
  connect(action, &QAction::triggered, this,
          [this, command = std::move(command)] { Guarded(sucker_, command); });
}

void TfoMain::ConnectToggle(QAction* action, std::function<void(bool)> toggled) {
  // triggered(bool) carries the new checked state, which is passed on as on.
  connect(action, &QAction::triggered, this, [this, toggled = std::move(toggled)](bool on) {
    Guarded(sucker_, [&] { toggled(on); });
  });
}

void TfoMain::Connect() {
  TMainActions& a = *actions_;
  ConnectCommand(a.Projects, [this] { ShowPage(projectList_); });
  ConnectCommand(a.Web, [this] { ShowPage(httpList_); });
  ConnectCommand(a.File, [this] { ShowPage(ftpList_); });
  ConnectCommand(a.Newsgroups, [this] { ShowPage(nntpList_); });
  using K = THistoryFilter::TKind;
  ConnectCommand(a.HistoryToday, [this] { ShowHistory({K::Today}); });
  ConnectCommand(a.HistoryWeek, [this] { ShowHistory({K::Week}); });
  ConnectCommand(a.HistoryMonth, [this] { ShowHistory({K::Month}); });
  ConnectCommand(a.HistoryAll, [this] { ShowHistory({K::All}); });

  ConnectCommand(a.DownloadPlay, [this] { StartSelected(); });
  ConnectCommand(a.DownloadPause, [this] { PauseSelected(); });
  ConnectCommand(a.DownloadStop, [this] { CancelSelected(); });
  // The init-capture copies the bound priority into the lambda, because a structured binding
  // cannot be captured directly in C++17.
  for (auto [action, priority] :
       {std::pair{a.PriorityIdle, prIdle}, std::pair{a.PriorityBelowNormal, prBelowNormal},
        std::pair{a.PriorityNormal, prNormal}, std::pair{a.PriorityAboveNormal, prAboveNormal},
        std::pair{a.PriorityTopMost, prTopMost}}) {
    ConnectCommand(action, [this, priority = priority] { SetPriority(priority); });
  }
  ConnectCommand(a.Properties, [this] { ShowProperties(); });
  ConnectCommand(a.SelectAll, [this] {
    // Pages that are not a QTreeWidget make qobject_cast return null, and then nothing is
    // selected.
    if (auto* list = qobject_cast<QTreeWidget*>(CurrentPage())) list->selectAll();
  });
  ConnectCommand(a.QuickDown, [this] { QuickDownload(); });
  ConnectCommand(a.NewJob, [this] { OpenNewJob(); });
  // Each entry names one of the wizard's radio buttons by member pointer; OpenNewJob preselects
  // that job.
  for (auto [action, job] : {std::pair{a.NewGrab, &TfoNewJob::JobSingle},
                             std::pair{a.DownloadWebsite, &TfoNewJob::JobWeb},
                             std::pair{a.DownloadFtp, &TfoNewJob::JobFtp},
                             std::pair{a.DownloadNntp, &TfoNewJob::JobNews}}) {
    ConnectCommand(action, [this, job = job] { OpenNewJob(job); });
  }
  ConnectCommand(a.OpenProject, [this] { OpenProject(); });
  ConnectCommand(a.SaveProjects, [this] { SaveAllProjects(); });
  ConnectCommand(a.BrowseDownload, [this] { OpenDownloadDirectory(); });
  ConnectCommand(a.Reset, [this] { ResetCounter(); });
  ConnectCommand(a.Minimize, [this] { Minimize(); });
  ConnectCommand(a.Restore, [this] { Restore(); });
  ConnectCommand(a.FileExit, [this] { Exit(); });

  ConnectCommand(a.HExecute, [this] { HistoryExecute(); });
  ConnectCommand(a.HBrowse, [this] { HistoryBrowse(); });
  ConnectCommand(a.HDelete, [this] { HistoryDelete(); });
  ConnectCommand(a.ClearHistory, [this] { HistoryClear(); });
  ConnectCommand(a.HCheckUpdate, [this] { HistoryCheckUpdate(); });
  ConnectCommand(a.HDownloadAgain, [this] { HistoryDownloadAgain(); });
  ConnectCommand(a.HSurfTo, [this] { HistoryOpenInBrowser(false); });
  ConnectCommand(a.HSurfToReferer, [this] { HistoryOpenInBrowser(true); });
  ConnectCommand(a.HistoryEdit, [this] { EditCategories(); });
  ConnectCommand(a.News, [this] { ShowNews(); });
  ConnectCommand(a.Help, [this] { ShowHelp(); });
  ConnectCommand(a.Support, [this] { OpenSupport(); });
  ConnectCommand(a.VisitSite, [this] { VisitWebsite(); });
  ConnectCommand(a.ShowStats, [this] { ShowStatistics(); });
  ConnectCommand(a.About, [this] { ShowAbout(); });
  // One command per field: the URL or the referer of every selected history entry, one per line.
  for (auto [action, referer] : {std::pair{a.HCopyUrl, false}, std::pair{a.HCopyReferer, true}}) {
    ConnectCommand(action, [this, referer = referer] {
      QStringList lines;
      for (const TSHistoryItem* entry : HistorySelectionOrComplain()) {
        lines << QString::fromStdString(referer ? entry->Referer : entry->Url);
      }
      // With nothing selected HistorySelectionOrComplain has already told the user, and the
      // clipboard is left alone.
      if (lines.isEmpty()) return;
      // ownCopy_ remembers this text so ClipboardChanged does not take the window's own copy as
      // new links.
      ownCopy_ = lines.join(QLatin1Char('\n'));
      QGuiApplication::clipboard()->setText(ownCopy_);
    });
  }

  // Each switch sets one option; the controller applies it and the window follows through
  // OnOptionsChanged.
  const auto toggle = [this](QAction* action, bool TSOptions::*option, bool inverted = false) {
    ConnectToggle(action, [this, option, inverted](bool on) {
      sucker_.ChangeOptions([&](TSOptions& o) { o.*option = on != inverted; });
    });
  };
  toggle(a.MonitorClicks, &TSOptions::MonitorDisabled, true);
  toggle(a.FilterBanners, &TSOptions::Filtering);
  toggle(a.DropTarget, &TSOptions::DropVisible);
  toggle(a.PopupExplorer, &TSOptions::PopupExplorer);
  toggle(a.PopupNetscape, &TSOptions::PopupNetscape);
  toggle(a.PopupOpera, &TSOptions::PopupOpera);
  ConnectCommand(a.PasteUrls, [this] { PasteUrls(); });
  // dataChanged fires for every clipboard change, the window's own copies included;
  // ClipboardChanged sorts them out.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          [this] { Guarded(sucker_, [this] { ClipboardChanged(); }); });
  // The lists take the drop window's drops too.
  listDrop_ = new TUrlDrop(
      [this](const std::string& text) { Guarded(sucker_, [&] { OfferText(text); }); }, this);
  // Item views receive drops on their viewport, so each list's viewport is watched instead of the
  // list itself.
  for (TDownloadList* list : {httpList_, ftpList_, nntpList_}) listDrop_->Watch(list->viewport());
  listDrop_->Watch(projectList_->viewport());
  listDrop_->Watch(historyList_->viewport());
  ConnectCommand(a.DownloadBatch, [this] { DownloadBatch(); });
  ConnectCommand(a.FtpExplorer, [this] { (new TfoFtpExplorer(sucker_, this))->show(); });
  ConnectCommand(a.HttpExplorer, [this] { (new TfoHttpExplorer(sucker_, this))->show(); });
  // The NNTP explorer is made through OpenNntpExplorer so that it can switch this window to the
  // news list.
  ConnectCommand(a.NntpExplorer, [this] { OpenNntpExplorer()->show(); });
  ConnectCommand(a.Search, [this] { OpenSearch(0); });
  // In the order of the search's types: File, Picture, MP3/Sound, Video.
  for (auto [action, type] : {std::pair{a.SearchFile, 0}, std::pair{a.SearchImages, 1},
                              std::pair{a.SearchMusic, 2}, std::pair{a.SearchVideo, 3}}) {
    ConnectCommand(action, [this, type = type] { OpenSearch(type); });
  }
  // The tray menu offers a way out that does nothing.
  ConnectCommand(a.ClosePopup, [this] { actions_->Tray->hide(); });
  toggle(a.ShowGrids, &TSOptions::ShowGrids);
  toggle(a.OutlookBar, &TSOptions::ShowBar);
  toggle(a.LargeIcons, &TSOptions::LargeIcons);
  ConnectCommand(a.ToolbarCust, [this] { toolBar_->Customize(this); });
  toggle(a.Sounds, &TSOptions::NoSound, true);
  toggle(a.SpeedHttp, &TSOptions::WebSpeedLimit);
  toggle(a.SpeedFtp, &TSOptions::FtpSpeedLimit);
  toggle(a.SpeedNntp, &TSOptions::NntpSpeedLimit);
  ConnectCommand(a.Options, [this] { ShowOptions(); });
  // The Windows menu is rebuilt on each opening, so it lists the forms open at that moment.
  connect(a.Windows, &QMenu::aboutToShow, this, [this] { BuildWindowsMenu(); });
  ConnectCommand(a.English, [this] { SetLanguage("English"); });
  ConnectCommand(a.French, [this] { SetLanguage("French"); });

  ConnectCommand(a.ImportGetright, [this] { Import(kGrxFilter); });
  ConnectCommand(a.ImportList, [this] { Import(kListFilter); });
  ConnectCommand(a.ImportXml, [this] { Import(kXmlFilter); });
  ConnectCommand(a.ImportNzb, [this] { Import(kNzbFilter); });
  ConnectCommand(a.ExportGetright, [this] { ExportSelected(kGrxFilter); });
  ConnectCommand(a.ExportHtml, [this] { ExportSelected(kHtmlFilter); });
  ConnectCommand(a.ExportList, [this] { ExportSelected(kListFilter); });
  ConnectCommand(a.ExportCsv, [this] { ExportSelected(kCsvFilter); });
  ConnectCommand(a.ExportXml, [this] { ExportSelected(kXmlFilter); });
  // Both recent menus are rebuilt just before they show, from the current history and project
  // list.
  connect(a.Recent, &QMenu::aboutToShow, this,
          [this] { Guarded(sucker_, [this] { BuildRecentMenu(); }); });
  connect(a.RecentProjects, &QMenu::aboutToShow, this,
          [this] { Guarded(sucker_, [this] { BuildRecentProjectsMenu(); }); });
}

void TfoMain::Subscribe() {
  TSuckerHooks& h = sucker_.Hooks;
  // The controller calls these hooks; each one forwards to the widget that shows the changed
  // object.
  h.OnDownloadChanged = [this](TSDownload& d) { OnDownloadChanged(d); };
  h.OnDownloadRemoved = [this](TSDownload& d) { OnDownloadRemoved(d); };
  h.OnProjectChanged = [this](TSProject& project) { projectList_->Update(project); };
  h.OnProjectRemoved = [this](TSProject& project) { projectList_->Remove(project.Id); };
  h.OnHistoryAdded = [this](TSHistoryItem& entry) { historyList_->Added(entry); };
  h.OnHistoryRemoved = [this](TSHistoryItem& entry) { historyList_->Removed(entry); };
  h.OnHint = [this](const std::string& text) { OnHint(text); };
  // Speed changes use the throttled refresh, so the text panels change at most once a second.
  h.OnSpeedChanged = [this] { RefreshStatus(false); };
  h.OnBeforeSave = [this] { OnBeforeSave(); };
  h.OnOptionsChanged = [this] { ApplyOptions(); };

  TSuckerOutputs& o = sucker_.Outputs;
  o.SetTrayIcon = [this](bool on) {
    if (tray_) tray_->setIcon(TrayIcon(on));
  };
  // ShowBalloon is set only when a tray exists and can show messages; otherwise this method leaves
  // it unset.
  if (tray_ && QSystemTrayIcon::supportsMessages()) {
    o.ShowBalloon = [this](const std::string& title, const std::string& text, int ms) {
      tray_->showMessage(Text(title), Text(text), QSystemTrayIcon::Information, ms);
    };
  }
  o.ShowHintWindow = [this](const std::string& title, const std::string& text) {
    const TSOptions& options = sucker_.Options;
    // Without AutoCloseMsg the hint window is given 0 seconds; with it, AutoCloseDelay.
    const int seconds = options.AutoCloseMsg ? static_cast<int>(options.AutoCloseDelay) : 0;
    (new TfoHint(Text(title), Text(text), seconds))->show();
  };
  o.PlaySoundFile = [this](const std::string& path) { sound_->Play(path); };
  o.Minimize = [this] { Minimize(); };
  o.Restore = [this] { Restore(); };
  o.AskProjectEnd = [this](const std::string& name, TProjectEndBoxes& boxes) {
    TfoProjectEnd::Ask(this, name, boxes);
  };
  // One progress window is made here and held by the callback, so every progress report reuses it
  // until the output is cleared.
  o.ShowProgress = [progress = std::make_shared<TProgressWindow>(this)](
                       const std::string& title, int64_t done, int64_t total) {
    progress->Show(title, done, total);
  };
}

void TfoMain::Unsubscribe() {
  // The hooks are reset all at once, and the outputs one by one, so none is left calling into a
  // destroyed window.
  sucker_.Hooks = {};
  TSuckerOutputs& o = sucker_.Outputs;
  o.SetTrayIcon = nullptr;
  o.ShowBalloon = nullptr;
  o.ShowHintWindow = nullptr;
  o.PlaySoundFile = nullptr;
  o.Minimize = nullptr;
  o.Restore = nullptr;
  o.AskProjectEnd = nullptr;
  o.ShowProgress = nullptr;
}

void TfoMain::Populate() {
  // ListOf sends each download to the list of its protocol.
  sucker_.ForEachDownload([this](TSDownload& d) { ListOf(d).Update(d); });
  for (int i = 0; i < sucker_.Projects.Count(); ++i)
    projectList_->Update(sucker_.Projects.Items(i));
  historyList_->Reload(sucker_.History);
}

void TfoMain::RestoreColumns() {
  // The key for each list must match the one StoreColumns writes, or the saved widths are not
  // found.
  TColumnWidths::Restore(*httpList_, sucker_.Columns, "Http");
  TColumnWidths::Restore(*ftpList_, sucker_.Columns, "Ftp");
  TColumnWidths::Restore(*nntpList_, sucker_.Columns, "Nntp");
  TColumnWidths::Restore(*projectList_, sucker_.Columns, "Projects");
  TColumnWidths::Restore(*historyList_, sucker_.Columns, "History");
}

void TfoMain::StoreColumns() {
  TXuXmlElem& columns = sucker_.Columns;
  // The element is cleared and rebuilt, so widths of lists no longer written do not linger.
  columns.Clear();
  columns.Name = "Columns";
  TColumnWidths::Append(*httpList_, columns, "Http");
  TColumnWidths::Append(*ftpList_, columns, "Ftp");
  TColumnWidths::Append(*nntpList_, columns, "Nntp");
  TColumnWidths::Append(*projectList_, columns, "Projects");
  TColumnWidths::Append(*historyList_, columns, "History");
}

QSize TfoMain::FittingSize() const {
  constexpr int kHeight = 600;
  // The frames some styles draw around the pages.
  constexpr int kSpare = 12;
  // The side bar is at least as wide as its titles in the language shown.
  const int bar = std::max(static_cast<int>(std::max<int64_t>(sucker_.Options.BarWidth, 40)),
                           sideBar_->minimumWidth());
  const int list = httpList_->header()->length() + 2 * httpList_->frameWidth() +
                   style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return {bar + splitter_->handleWidth() + list + kSpare, kHeight};
}

void TfoMain::PlaceWindow() {
  const TSOptions& o = sucker_.Options;
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  const QSize wanted = FittingSize();
  // The saved 64-bit option values are narrowed to int and passed with the screen size and the
  // fitting size to TWindowRect, which picks the rectangle.
  const TWindowRect rect =
      TWindowRect::MainWindow({static_cast<int>(o.MainLeft), static_cast<int>(o.MainTop),
                               static_cast<int>(o.MainWidth), static_cast<int>(o.MainHeight)},
                              screen.width(), screen.height(), wanted.width(), wanted.height());
  setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
}

void TfoMain::ApplyOptions() {
  const TSOptions& o = sucker_.Options;
  TMainActions& a = *actions_;
  // setChecked does not emit triggered, so syncing the check marks here does not write the options
  // back.
  a.ShowGrids->setChecked(o.ShowGrids);
  a.MonitorClicks->setChecked(!o.MonitorDisabled);
  a.FilterBanners->setChecked(o.Filtering);
  a.DropTarget->setChecked(o.DropVisible);
  a.PopupExplorer->setChecked(o.PopupExplorer);
  a.PopupNetscape->setChecked(o.PopupNetscape);
  a.PopupOpera->setChecked(o.PopupOpera);
  // Before Open the drop window waits; Open shows it itself.
  if (loaded_) ShowDropWindow(o.DropVisible);
  for (TDownloadList* list : {httpList_, ftpList_, nntpList_}) list->SetGrid(o.ShowGrids);
  historyList_->SetGrid(o.ShowGrids);
  projectList_->SetGrid(o.ShowGrids);
  a.OutlookBar->setChecked(o.ShowBar);
  a.LargeIcons->setChecked(o.LargeIcons);
  toolBar_->SetLargeIcons(o.LargeIcons);
  sideBar_->setVisible(o.ShowBar);
  a.Sounds->setChecked(!o.NoSound);
  // The speed checks follow the schedulers' state, not the option fields the toggles write.
  a.SpeedHttp->setChecked(sucker_.WebScheduler.SpeedLimit);
  a.SpeedFtp->setChecked(sucker_.FtpScheduler.SpeedLimit);
  a.SpeedNntp->setChecked(sucker_.NntpScheduler.SpeedLimit);
  // Without MinimizeTray there is no tray icon, and the window minimises to the taskbar.
  if (tray_) tray_->setVisible(o.MinimizeTray);
  a.English->setChecked(o.Language == "English");
  a.French->setChecked(o.Language == "French");
}

void TfoMain::ApplyLanguage() {
  const std::string file =
      TVnTranslator::LanguageFile(sucker_.LanguagesDir(), sucker_.Options.Language);
  // A language file that does not load leaves the window and the forms' translator unchanged.
  if (!translator_.LoadLanguage(file, sucker_.Messages())) return;
  TSForm::SetLanguage(&translator_);
  if (const TXuXmlElem* elem = translator_.FormElement("foMain")) {
    // The title is reset before translating, so the translated caption is read back from the
    // window title into caption_.
    setWindowTitle(QStringLiteral("Morvex"));
    TWindowTranslator::Translate(*this, *elem);
    caption_ = windowTitle();
    // Section titles change width with the language, so the side bar is fitted again.
    sideBar_->FitTitles();
  }
  UpdateTitle();
  ApplyOptions();
}

void TfoMain::UpdateTitle() {
  // The build text is added only after Open has set loaded_.
  setWindowTitle(loaded_
                     ? caption_ + QLatin1Char(' ') + QString::fromStdString(TSucker::BuildText())
                     : caption_);
}

void TfoMain::Open() {
  loaded_ = true;
  UpdateTitle();
  const TSOptions& o = sucker_.Options;
  // A new user sees the window first: hidden in a tray (that many desktops lack) it is lost.
  const bool minimized = o.StartMinimized && !sucker_.FirstLaunch();
  // With a tray and MinimizeTray the window is never shown here; the controller is told it is
  // minimised and the tray brings it back.
  if (minimized && o.MinimizeTray && tray_) {
    sucker_.SetMinimized(true);
  } else if (minimized) {
    showMinimized();
  } else {
    show();
  }
  // The drop window is shown here only once loaded_ is set; ApplyOptions then keeps it in step.
  ShowDropWindow(o.DropVisible);
}

// ---------------------------------------------------------------- hooks

void TfoMain::OnDownloadChanged(TSDownload& download) {
  ListOf(download).Update(download);
}

void TfoMain::OnDownloadRemoved(TSDownload& download) {
  ListOf(download).Remove(download.Id);
}

void TfoMain::OnHint(const std::string& text) {
  hintPanel_->setText(Text(text));
}

void TfoMain::OnBeforeSave() {
  // When maximised or minimised the restored geometry is saved, so the next start opens at the
  // normal size.
  const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  int64_t bar = sucker_.Options.BarWidth;
  // The bar width is read from the splitter only while the side bar shows; a hidden bar keeps the
  // stored width, and value(0, ...) falls back to it too.
  if (sideBar_->isVisible()) bar = splitter_->sizes().value(0, static_cast<int>(bar));
  sucker_.SetMainGeometry(r.x(), r.y(), r.width(), r.height(), bar);
}

void TfoMain::RefreshStatus(bool force) {
  // The graph is updated on every call; only the text below is throttled.
  graphPanel_->SetGraph(sucker_.SpeedGraph);
  const Clock::time_point now = Clock::now();
  // Without force, calls within a second of the last text update return here. Calls every 0.2 s
  // update the text once a second.
  if (!force && now - statusTime_ < std::chrono::seconds(1)) return;
  statusTime_ = now;
  const std::string speed = TSucker::FormatSizeOrZero(sucker_.CurrentSpeed());
  const int pending = sucker_.PendingCount();
  speedPanel_->setText(Text(FormatS(Msg().StatusSpeed, speed)));
  filesPanel_->setText(Text(FormatD(Msg().StatusFiles, pending)));
  sizePanel_->setText(
      Text(FormatS(Msg().StatusSize, TSucker::FormatSizeOrZero(sucker_.Options.DownloadSize))));
  // The tray template has %downloads% replaced first and then %speed%.
  std::string hint = ReplaceVar(Msg().HintTray, "%downloads%", std::to_string(pending));
  SetTrayHint(Text("Morvex - " + ReplaceVar(hint, "%speed%", speed)));
}

void TfoMain::SetTrayHint(const QString& hint) {
  // An unchanged hint costs nothing.
  if (hint == trayHint_) return;
  const Clock::time_point now = Clock::now();
  // A hint containing "(0 k)" passes at once. Any other change within a second of the last one is
  // dropped, and trayHint_ keeps the old text so a later call can set it.
  if (!hint.contains(QStringLiteral("(0 k)")) && now - trayHintTime_ <= std::chrono::seconds(1))
    return;
  trayHint_ = hint;
  trayHintTime_ = now;
  if (tray_) tray_->setToolTip(hint);
}

// The numbers follow the status bar order; 1 is the graph, which has no text, so it falls to the
// default with any other number.
QString TfoMain::PanelText(int panel) const {
  switch (panel) {
    case 0:
      return speedPanel_->text();
    case 2:
      return filesPanel_->text();
    case 3:
      return sizePanel_->text();
    case 4:
      return hintPanel_->text();
    default:
      return {};
  }
}

// ---------------------------------------------------------------- pages

TDownloadList& TfoMain::ListOf(const TSDownload& download) {
  // Only "Ftp" and "Nntp" are matched; any other type name goes to the HTTP list.
  const std::string type = download.TypeName();
  if (type == "Ftp") return *ftpList_;
  if (type == "Nntp") return *nntpList_;
  return *httpList_;
}

QWidget* TfoMain::CurrentPage() const {
  return pages_->currentWidget();
}

void TfoMain::ShowPage(QWidget* page) {
  pages_->setCurrentWidget(page);
  TMainActions& a = *actions_;
  // Only the four list pages have a side bar action here; the news and history pages are checked
  // by ShowNews and ShowHistory.
  for (auto [list, view] : {std::pair<QWidget*, QAction*>{httpList_, a.Web},
                            {ftpList_, a.File},
                            {nntpList_, a.Newsgroups},
                            {projectList_, a.Projects}}) {
    if (list == page) view->setChecked(true);
  }
  UpdateCommands();
}

void TfoMain::ShowHistory(const THistoryFilter& filter) {
  // The filter is applied before the page is switched, so the list shows the new content when it
  // appears.
  historyList_->SetFilter(filter, sucker_.History);
  pages_->setCurrentWidget(historyList_);
  TMainActions& a = *actions_;
  using K = THistoryFilter::TKind;
  // The check mark moves to the view matching the filter; for a category, to the action whose data
  // holds its id.
  switch (filter.Kind) {
    case K::Today:
      a.HistoryToday->setChecked(true);
      break;
    case K::Week:
      a.HistoryWeek->setChecked(true);
      break;
    case K::Month:
      a.HistoryMonth->setChecked(true);
      break;
    case K::All:
      a.HistoryAll->setChecked(true);
      break;
    case K::Category:
      for (QAction* view : categoryViews_) {
        if (view->data().toInt() == filter.Category) view->setChecked(true);
      }
      break;
  }
  UpdateCommands();
}

void TfoMain::UpdateCommands() {
  // The && stops before the cast on any page other than the two download lists.
  const bool exportable = (CurrentPage() == httpList_ || CurrentPage() == ftpList_) &&
                          !static_cast<QTreeWidget*>(CurrentPage())->selectedItems().isEmpty();
  TMainActions& a = *actions_;
  a.Export->menuAction()->setEnabled(exportable);
  for (QAction* action : {a.ExportGetright, a.ExportHtml, a.ExportList, a.ExportCsv, a.ExportXml})
    action->setEnabled(exportable);
}

void TfoMain::BuildRecentMenu() {
  QMenu* menu = actions_->Recent;
  menu->clear();
  const TSHistory& history = sucker_.History;
  // shown grows with i, so at most ten entries appear, newest first. With 25 entries the menu
  // lists entries 24 down to 15.
  for (int i = history.Count() - 1, shown = 0; i >= 0 && shown < 10; --i, ++shown) {
    const std::string path = history.Items(i).Filename;
    QAction* item = menu->addAction(QString::fromStdString(path));
    // Entries whose file is gone stay listed but disabled.
    item->setEnabled(QFileInfo::exists(QString::fromStdString(path)));
    connect(item, &QAction::triggered, this, [this, path] { sucker_.OpenPath(path); });
  }
  if (menu->isEmpty()) menu->addAction(Text(Msg().MenuNoRecent))->setEnabled(false);
}

void TfoMain::BuildRecentProjectsMenu() {
  QMenu* menu = actions_->RecentProjects;
  menu->clear();
  // The newest first, as the controller keeps them.
  for (const std::string& path : FromCommaText(sucker_.Options.ProjectHistory)) {
    // The menu's action count caps the list at TSucker::kRecentProjects.
    if (menu->actions().size() >= static_cast<int>(TSucker::kRecentProjects)) break;
    QAction* item = menu->addAction(QString::fromStdString(path));
    item->setEnabled(QFileInfo::exists(QString::fromStdString(path)));
    connect(item, &QAction::triggered, this,
            [this, path] { Guarded(sucker_, [this, path] { OpenProjectFile(path); }); });
  }
  if (menu->isEmpty()) menu->addAction(Text(Msg().MenuNoRecent))->setEnabled(false);
}

// ---------------------------------------------------------------- hand-over

THeadlessHost::THandlers TfoMain::HandOverHandlers() {
  // The four handlers fill THandlers in its field order: show the window, show the list for a URL,
  // open a project file, show the options.
  return {[this] { ShowRequested(); }, [this](const std::string& url) { ShowListOfUrl(url); },
          [this](const std::string& path) { OpenProjectFile(path); }, [this] { ShowOptions(); }};
}

void TfoMain::SetCaptureDialogs(std::unique_ptr<TCaptureDialogs> dialogs) {
  // capture_ is pointed at the new dialogs before the move assignment destroys the old ones.
  capture_->SetDialogs(*dialogs);
  captureDialogs_ = std::move(dialogs);
}

void TfoMain::ShowRequested() {
  Restore();
}

void TfoMain::ShowListOf(const TSDownload& download) {
  ShowPage(&ListOf(download));
}

void TfoMain::ShowListOfUrl(const std::string& url) {
  ShowPage(StartsWithNoCase(url, "ftp://") ? ftpList_
           : TNzbImport::IsNzbName(url)    ? nntpList_
                                           : httpList_);
}

// ---------------------------------------------------------------- download commands

TDownloadList* TfoMain::CurrentDownloadList() const {
  // Null on any page that is not a download list.
  for (TDownloadList* list : {httpList_, ftpList_, nntpList_}) {
    if (CurrentPage() == list) return list;
  }
  return nullptr;
}

TSDownload* TfoMain::FindDownload(const std::string& id) const {
  return sucker_.FindDownload(id);
}

std::vector<TSDownload*> TfoMain::Resolve(const std::vector<std::string>& ids) const {
  std::vector<TSDownload*> downloads;
  for (const std::string& id : ids) {
    // Ids no longer found, such as downloads that ended, are dropped.
    if (TSDownload* d = FindDownload(id)) downloads.push_back(d);
  }
  return downloads;
}

std::vector<std::string> TfoMain::SelectionOrComplain() {
  const TDownloadList* list = CurrentDownloadList();
  // Outside a download list the selection is empty, and the user is told to select.
  std::vector<std::string> ids = list ? list->SelectedIds() : std::vector<std::string>{};
  if (ids.empty()) Prompts.Inform(Text(Msg().StatusSelect));
  return ids;
}

std::vector<TSProject*> TfoMain::SelectedProjects() const {
  std::vector<TSProject*> projects;
  // Outside the project page no project counts as selected.
  if (CurrentPage() != projectList_) return projects;
  for (int id : projectList_->SelectedIds()) {
    if (TSProject* project = sucker_.Projects.FindById(id)) projects.push_back(project);
  }
  return projects;
}

void TfoMain::StartProjects(const std::vector<TSProject*>& projects) {
  for (TSProject* project : projects) {
    // Active projects are left as they are; all others become available, and the schedulers are
    // then kicked.
    if (project->Status != psActive) project->SetStatus(psAvailable);
  }
  sucker_.KickSchedulers();
}

void TfoMain::PauseProjects(const std::vector<TSProject*>& projects) {
  // The status changes are wrapped in a bulk change, and the schedulers and Tick run once after
  // all of them.
  sucker_.SetBulkChange(true);
  for (TSProject* project : projects) project->SetStatus(psPaused);
  sucker_.SetBulkChange(false);
  sucker_.KickSchedulers();
  sucker_.Tick();
}

void TfoMain::CancelProjects(const std::vector<TSProject*>& projects) {
  if (sucker_.Options.ConfProject &&
      !Prompts.Confirm(QStringLiteral("Morvex"), Text(Msg().ConfDelete))) {
    return;
  }
  // By id after the question: a project may have ended while it was open.
  std::vector<int> ids;
  // Only ids are kept across the question; each project is found again afterwards, and the ones
  // gone by then are skipped.
  for (TSProject* project : projects) ids.push_back(project->Id);
  sucker_.SetBulkChange(true);
  for (int id : ids) {
    if (TSProject* project = sucker_.Projects.FindById(id)) project->SetStatus(psCancelled);
  }
  sucker_.SetBulkChange(false);
  sucker_.KickSchedulers();
  sucker_.Tick();
}

void TfoMain::StartSelected() {
  if (CurrentPage() == projectList_) {
    const std::vector<TSProject*> projects = SelectedProjects();
    // With nothing selected the user is told, and StartProjects then gets an empty list, which
    // only kicks the schedulers.
    if (projects.empty()) Prompts.Inform(Text(Msg().StatusSelect));
    StartProjects(projects);
    return;
  }
  const std::vector<std::string> ids = SelectionOrComplain();
  if (!ids.empty()) sucker_.StartDownloads(Resolve(ids));
}

void TfoMain::PauseSelected() {
  if (CurrentPage() == projectList_) {
    const std::vector<TSProject*> projects = SelectedProjects();
    if (projects.empty()) Prompts.Inform(Text(Msg().StatusSelect));
    if (!projects.empty()) PauseProjects(projects);
    return;
  }
  const std::vector<std::string> ids = SelectionOrComplain();
  if (ids.empty()) return;
  sucker_.PauseDownloads(Resolve(ids));
  sucker_.Tick();
}

void TfoMain::CancelSelected() {
  if (CurrentPage() == projectList_) {
    const std::vector<TSProject*> projects = SelectedProjects();
    if (projects.empty()) Prompts.Inform(Text(Msg().StatusSelect));
    if (!projects.empty()) CancelProjects(projects);
    return;
  }
  const std::vector<std::string> ids = SelectionOrComplain();
  if (ids.empty()) return;
  // Without the question the partial files stay: nothing the user did not ask for is lost.
  bool deleteParts = false;
  if (sucker_.Options.ConfDown) {
    // The answer is empty when the user cancels and otherwise holds the check box. The box starts
    // checked only when every selected download lies in the download folder.
    const std::optional<bool> answer = Prompts.ConfirmWithBox(
        QStringLiteral("Morvex"), Text(Msg().ConfCancel), Text(Msg().ConfCancelDelete),
        AllInFolder(Resolve(ids), sucker_.DownloadDir()));
    if (!answer) return;
    deleteParts = *answer;
  }
  // Resolved after the question: downloads may have ended while it was open.
  sucker_.CancelDownloads(Resolve(ids), deleteParts);
  sucker_.Tick();
}

void TfoMain::SetPriority(uint16_t priority) {
  // An empty selection informs the user and changes nothing.
  for (TSDownload* d : Resolve(SelectionOrComplain())) d->SetPriority(priority);
}

void TfoMain::ShowProperties() {
  if (CurrentPage() == projectList_) {
    const std::vector<TSProject*> projects = SelectedProjects();
    if (projects.empty()) Prompts.Inform(Text(Msg().StatusSelect));
    // Each selected project or download gets its own properties window.
    for (TSProject* project : projects) (new TfoProjectProperties(*project, this))->show();
    return;
  }
  for (TSDownload* d : Resolve(SelectionOrComplain())) {
    // News downloads get the news properties window; every other download gets the general one.
    if (const auto* news = dynamic_cast<const TSDNntp*>(d)) {
      (new TfoNewsProperties(*news, this))->show();
    } else {
      (new TfoDownloadProperties(*d, this))->show();
    }
  }
}

TfoNntpExplorer* TfoMain::OpenNntpExplorer() {
  auto* explorer = new TfoNntpExplorer(sucker_, this);
  // The explorer calls this to bring the news list forward in this window.
  explorer->ShowNewsList = [this] { ShowPage(nntpList_); };
  return explorer;
}

void TfoMain::OpenNewJob(QRadioButton* TfoNewJob::*job) {
  // The wizard gets the current clipboard text; a null job opens it with no job chosen.
  auto* wizard = new TfoNewJob(sucker_, QGuiApplication::clipboard()->text(), this);
  wizard->setAttribute(Qt::WA_DeleteOnClose);
  if (job) wizard->BeginJob(wizard->*job);
  wizard->show();
}

void TfoMain::OpenSearch(int type) {
  TfoSearch* search = TfoSearch::Open(sucker_, this);
  // The index picks the search type, in the order noted at the Search commands.
  search->AsBox->setCurrentIndex(type);
  search->show();
}

void TfoMain::QuickDownload() {
  const std::optional<QString> answer =
      Prompts.AskText(Text(Msg().QuickTitle), Text(Msg().QuickText));
  if (!answer) return;
  // A cancelled or blank answer adds nothing; otherwise the trimmed URL is added and its
  // protocol's list is shown.
  const std::string url = Trim(answer->toStdString());
  if (url.empty()) return;
  sucker_.AddDownload(url);
  sucker_.KickSchedulers();
  ShowListOfUrl(url);
}

void TfoMain::OpenProjectFile(const std::string& path) {
  // The project page is shown first. A file already open as a project needs nothing more.
  ShowPage(projectList_);
  if (sucker_.Projects.FindByFile(path)) return;
  const std::optional<TReopenChoice> choice = Prompts.AskReopen(QString::fromStdString(path));
  if (!choice) return;
  std::string reason;
  // A failed reopen is reported only when it gives a reason.
  if (!ReopenProject(path, *choice, reason) && !reason.empty()) Prompts.Inform(Text(reason));
}

void TfoMain::OpenProject() {
  const QString path = Prompts.ChooseFile(
      false, {QStringLiteral("Morvex Project (*.mpf)"), QStringLiteral("All Files (*)")},
      QStringLiteral("Morvex Project (*.mpf)"));
  if (!path.isEmpty()) OpenProjectFile(path.toStdString());
}

void TfoMain::SaveAllProjects() {
  for (int i = 0; i < sucker_.Projects.Count(); ++i) {
    TSProject& project = sucker_.Projects.Items(i);
    // A failure on one project is shown, and the loop goes on to save the rest.
    try {
      sucker_.SaveProjectNow(project);
    } catch (const std::exception& e) {
      Prompts.Inform(Text(project.FileName + ": " + e.what()));
    }
  }
}

void TfoMain::PasteUrls() {
  OfferText(QGuiApplication::clipboard()->text().toStdString());
}

void TfoMain::OfferText(const std::string& text) {
  // Dropped project files open as projects; every other line is offered.
  std::string rest;
  // Each line is trimmed, and a file URL becomes its local path. Lines naming project files open
  // as projects; all others are joined again with "\n" for the capture.
  for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
    const QUrl url(line.trimmed());
    const std::string file = (url.isLocalFile() ? url.toLocalFile() : line.trimmed()).toStdString();
    if (IsProjectFileName(file)) {
      OpenProjectFile(file);
    } else {
      rest += line.toStdString() + "\n";
    }
  }
  const std::string last = capture_->OfferLines(rest);
  if (!last.empty()) ShowListOfUrl(last);
}

void TfoMain::ClipboardChanged() {
  // Watched only while the option is on; another program's copy shows at once on X11, on
  // Wayland once Morvex has the focus.
  if (!sucker_.Options.MonitorClipboard) return;
  // An empty text and the window's own copy are skipped before the capture sees anything.
  const QString text = QGuiApplication::clipboard()->text();
  // Our own copies (Copy URL in the history) are not new links.
  if (!text.isEmpty() && text != ownCopy_) capture_->ClipboardChanged(text.toStdString());
}

void TfoMain::ShowDropWindow(bool on) {
  // Turning the drop window off destroys it; it is created again the next time it is turned on.
  if (!on) {
    dropWindow_.reset();
    return;
  }
  if (!dropWindow_) {
    dropWindow_ = std::make_unique<TfoDrop>(
        sucker_, [this](const std::string& text) { Guarded(sucker_, [&] { OfferText(text); }); });
  }
  // Options are applied on every show, so an existing drop window follows changed settings.
  dropWindow_->ApplyOptions();
  dropWindow_->show();
}

void TfoMain::DownloadBatch() {
  // The batch dialog runs modally and is destroyed when this method returns.
  TfoBatch batch(sucker_, this);
  batch.exec();
}

void TfoMain::OpenDownloadDirectory() {
  sucker_.OpenPath(sucker_.DownloadDir());
}

void TfoMain::ResetCounter() {
  // After the counter is zeroed the refresh is forced, so the size panel shows 0 at once.
  sucker_.ChangeOptions([](TSOptions& o) { o.DownloadSize = 0; });
  RefreshStatus(true);
}

void TfoMain::ExportSelected(const QString& filter) {
  // Only the HTTP and FTP lists export; other pages do nothing.
  if (CurrentPage() != httpList_ && CurrentPage() != ftpList_) return;
  const std::vector<std::string> ids = SelectionOrComplain();
  if (ids.empty()) return;
  const QString path = Prompts.ChooseFile(
      true, {kHtmlFilter, kGrxFilter, kListFilter, kCsvFilter, kXmlFilter}, filter);
  if (path.isEmpty()) return;
  std::vector<TExportEntry> entries;
  // Entries come from the downloads still found after the file dialog.
  for (const TSDownload* d : Resolve(ids)) entries.push_back(TExportEntry::FromDownload(*d));
  TListExport::Save(path.toStdString(), entries);
  if (Prompts.Confirm(Text(Msg().SaveOpenTitle), Text(Msg().SaveOpenResult))) {
    sucker_.OpenPath(path.toStdString());
  }
}

void TfoMain::Import(const QString& filter) {
  const QString path =
      Prompts.ChooseFile(false, {kXmlFilter, kGrxFilter, kListFilter, kNzbFilter}, filter);
  if (path.isEmpty()) return;
  try {
    // Only NZB errors are reported here. Other exceptions leave this method and reach the Guarded
    // wrapper of the command that called it.
    TListImport::Load(sucker_, path.toStdString());
  } catch (const ENzbError& e) {
    Prompts.Inform(QString::fromStdString(path.toStdString() + ": " + e.what()));
    return;
  }
  sucker_.KickSchedulers();
}

// ---------------------------------------------------------------- history commands

std::vector<const TSHistoryItem*> TfoMain::HistorySelectionOrComplain() {
  std::vector<const TSHistoryItem*> entries;
  // Outside the history page the selection is empty, and the user is told.
  if (CurrentPage() == historyList_) entries = historyList_->SelectedEntries();
  if (entries.empty()) Prompts.Inform(Text(Msg().StatusSelect));
  return entries;
}

std::vector<const TSHistoryItem*> TfoMain::StillListed(
    const std::vector<const TSHistoryItem*>& entries) {
  std::vector<const TSHistoryItem*> listed;
  for (const TSHistoryItem* entry : entries) {
    // An entry is kept only if the history still holds that exact object. Entries removed while a
    // question was open are dropped, and the input order is kept.
    for (const auto& held : sucker_.History.Entries()) {
      if (held.get() == entry) listed.push_back(entry);
    }
  }
  return listed;
}

void TfoMain::HistoryExecute() {
  for (const TSHistoryItem* entry : HistorySelectionOrComplain()) entry->OpenFile();
}

void TfoMain::HistoryBrowse() {
  for (const TSHistoryItem* entry : HistorySelectionOrComplain()) entry->OpenFolder();
}

void TfoMain::HistoryDelete() {
  const std::vector<const TSHistoryItem*> entries = HistorySelectionOrComplain();
  if (entries.empty()) return;
  if (sucker_.Options.ConfHistory &&
      !Prompts.Confirm(QStringLiteral("Morvex"), Text(Msg().ConfDelete))) {
    return;
  }
  TSHistory& history = sucker_.History;
  for (const TSHistoryItem* entry : StillListed(entries)) {
    for (int i = 0; i < history.Count(); ++i) {
      // Entries are matched by address, since the history's indexes may have shifted after earlier
      // removals.
      if (&history.Items(i) == entry) {
        history.RemoveAt(i);
        break;
      }
    }
  }
}

void TfoMain::HistoryClear() {
  if (!Prompts.Confirm(QStringLiteral("Morvex"), Text(Msg().ConfHistory))) return;
  TSHistory& history = sucker_.History;
  while (history.Count() > 0) history.RemoveAt(history.Count() - 1);
}

void TfoMain::HistoryCheckUpdate() {
  for (const TSHistoryItem* entry : HistorySelectionOrComplain()) {
    // AddDownload may refuse and return null; that entry is skipped.
    TSDownload* d = sucker_.AddDownload(entry->Url, entry->Referer);
    if (!d) continue;
    // The new download is bound to the entry's date and file, and FileClaimed is set.
    d->UpdateReference = entry->Date;
    d->Filename = entry->Filename;
    d->FileClaimed = true;
  }
  sucker_.KickSchedulers();
}

void TfoMain::HistoryDownloadAgain() {
  // Downloaded again from the URL alone, without the referer.
  for (const TSHistoryItem* entry : HistorySelectionOrComplain()) sucker_.AddDownload(entry->Url);
  sucker_.KickSchedulers();
}

void TfoMain::HistoryOpenInBrowser(bool referer) {
  const auto selection = HistorySelectionOrComplain();
  if (selection.empty()) return;
  // Only the first selected entry opens; an empty address opens nothing.
  const std::string url = referer ? selection.front()->Referer : selection.front()->Url;
  if (!url.empty()) OpenInBrowser(url);
}

// ---------------------------------------------------------------- information pages

void TfoMain::LoadVendorPages() {
  try {
    // On failure the error is logged and vendor_ keeps its earlier value.
    vendor_ = TVendorPages::Load(sucker_.Home(), platform::MorvexHome::ResourcesDir());
  } catch (const std::exception& e) {
    sucker_.Log(std::string(TSearchEngines::kFileName) + ": " + e.what());
  }
  // Without an address the page could only say so.
  actions_->News->setVisible(!vendor_.News.empty());
  actions_->Support->setEnabled(!vendor_.Support.empty());
  actions_->VisitSite->setEnabled(!vendor_.Home.empty());
}

void TfoMain::OpenInBrowser(const std::string& url) {
  // The page goes to the browser; its own capture must not bring it back.
  if (!Capture().OpenInBrowser(url)) sucker_.Log("xdg-open could not be started");
}

// The news page has no side bar entry in ShowPage, so News is checked here.
void TfoMain::ShowNews() {
  pages_->setCurrentWidget(newsPage_);
  actions_->News->setChecked(true);
  UpdateCommands();
  // The news address is built from the language and the program version.
  newsPage_->Load(vendor_.NewsUrl(sucker_.Options.Language, ProgramVersion()));
}

void TfoMain::ShowHelp() {
  const std::string manual =
      TShippedPages::Manual(platform::MorvexHome::ResourcesDir(), sucker_.Options.Language);
  // A manual that cannot be opened is reported with its path.
  if (!sucker_.OpenPath(manual)) Prompts.Inform(Text("The manual could not be opened: " + manual));
}

void TfoMain::OpenSupport() {
  const std::string url = vendor_.SupportUrl(sucker_.Options.Language);
  if (!url.empty()) OpenInBrowser(url);
}

void TfoMain::VisitWebsite() {
  if (!vendor_.Home.empty()) OpenInBrowser(vendor_.Home);
}

TfoAbout* TfoMain::ShowAbout() {
  auto* about = new TfoAbout(
      sucker_, [this](const std::string& url) { OpenInBrowser(url); }, this);
  // The window deletes itself on close; the returned pointer is valid only until then.
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->Bring();
  return about;
}

TfoStatistics* TfoMain::ShowStatistics() {
  auto* statistics = new TfoStatistics(sucker_, this);
  statistics->setAttribute(Qt::WA_DeleteOnClose);
  statistics->Bring();
  return statistics;
}

TfoCategories* TfoMain::EditCategories() {
  auto* dialog = new TfoCategories(sucker_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->Applied = [this] {
    // Whether the history page was showing is noted before the views are rebuilt.
    const bool shown = CurrentPage() == historyList_;
    BuildCategoryViews();
    // A deleted category's view is gone: its entries show under All Files.
    if (shown && !actions_->Views->checkedAction()) {
      ShowHistory({THistoryFilter::TKind::All});
    } else if (shown) {
      historyList_->Reload(sucker_.History);
    }
  };
  dialog->Bring();
  return dialog;
}

// ---------------------------------------------------------------- window state

TfoOptions* TfoMain::ShowOptions() {
  // While options_ is set the open options window is brought forward, not opened a second time.
  if (!options_) {
    options_ = new TfoOptions(sucker_, this);
    options_->setAttribute(Qt::WA_DeleteOnClose);
    options_->setWindowModality(Qt::ApplicationModal);
  }
  options_->Bring();
  return options_;
}

void TfoMain::BuildWindowsMenu() {
  QMenu& menu = *actions_->Windows;
  menu.clear();
  for (TSForm* form : TSForm::OpenForms()) {
    QPointer<QWidget> alive(&form->Window());
    // The QPointer makes a click on a form closed since the menu was built do nothing; with alive
    // as the receiver, the connection also ends with that form.
    menu.addAction(alive->windowTitle(), alive, [alive] {
      if (alive) dynamic_cast<TSForm&>(*alive.data()).Bring();
    });
  }
  // Without forms, the menu shows the MenuNoRecent message disabled.
  if (menu.isEmpty()) menu.addAction(Text(Msg().MenuNoRecent))->setEnabled(false);
}

void TfoMain::SetLanguage(const std::string& name) {
  // ApplyOptions runs even when the controller refuses, so the language check marks go back to the
  // language in force.
  if (sucker_.SetLanguage(name)) ApplyLanguage();
  ApplyOptions();
  RefreshStatus(true);
}

void TfoMain::TrayActivated(QSystemTrayIcon::ActivationReason why) {
  // StatusNotifierItem trays report a single click as Trigger. A double click comes as Trigger
  // then DoubleClick, and always leaves the window shown.
  if (why == QSystemTrayIcon::Trigger && isVisible() && !isMinimized()) {
    Minimize();
  } else if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
    Restore();
  }
}

void TfoMain::Minimize() {
  // With a tray and MinimizeTray the window hides and the controller is told. Otherwise it
  // minimises to the taskbar, and changeEvent informs the controller.
  if (tray_ && sucker_.Options.MinimizeTray) {
    hide();
    sucker_.SetMinimized(true);
  } else {
    showMinimized();
  }
}

void TfoMain::Restore() {
  show();
  // The minimised bit is cleared and the active bit set, keeping the rest of the state, such as
  // maximised.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  raise();
  activateWindow();
  // The controller is told only when it still counts the window minimised; the panels are
  // refreshed at once.
  if (sucker_.Minimized()) sucker_.SetMinimized(false);
  RefreshStatus(true);
}

void TfoMain::Exit() {
  // Column widths are stored before ExitRequested so the saved settings include them; with no
  // handler set, nothing more happens.
  StoreColumns();
  if (ExitRequested) ExitRequested();
}

void TfoMain::closeEvent(QCloseEvent* event) {
  // The event is always ignored: the window only minimises or goes through Exit, never closes by
  // itself.
  event->ignore();
  Guarded(sucker_, [this] {
    if (sucker_.Options.MinimizeClose) {
      Minimize();
    } else {
      Exit();
    }
  });
}

void TfoMain::changeEvent(QEvent* event) {
  // The base class handles the event first; only window state changes are of interest here.
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  if (isMinimized() && !sucker_.Minimized()) {
    // A minimise from the title bar is reported to the controller here. With the tray, the hide
    // runs from the event loop after the state change has been handled.
    sucker_.SetMinimized(true);
    // With a tray icon the taskbar button goes; the window comes back from the tray.
    if (tray_ && sucker_.Options.MinimizeTray) QTimer::singleShot(0, this, [this] { hide(); });
  } else if (!isMinimized() && isVisible() && sucker_.Minimized()) {
    // A window restored by the desktop clears the controller's minimised flag.
    sucker_.SetMinimized(false);
  }
}
