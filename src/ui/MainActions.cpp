/*
 * Creates the main window's actions, each owned by the window and given an object name, then lays
 * them out in the menu bar, the tool bar and the tray menu. The nine view actions form one
 * checkable QActionGroup, and the two languages form another. Several submenus are kept in members
 * so they can be reached after construction. DownloadListMenu and HistoryListMenu hand out the
 * same action objects that the menus hold, so enabling, disabling or checking one shows in every
 * place it appears.
 */
#include "ui/MainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// The object name is a fixed identifier set apart from the caption, so translating the caption
// leaves it unchanged.
QAction* Make(QObject* owner, const char* name, const char* caption) {
  auto* action = new QAction(QString::fromUtf8(caption), owner);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// The icon comes from the application's current style, so it follows the platform theme and needs
// no bundled image.
QAction* Make(QObject* owner, const char* name, const char* caption, QStyle::StandardPixmap icon) {
  QAction* action = Make(owner, name, caption);
  action->setIcon(QApplication::style()->standardIcon(icon));
  return action;
}

// Checkable actions keep their on or off state in the action itself, so menus show a tick without
// extra code.
QAction* Check(QObject* owner, const char* name, const char* caption) {
  QAction* action = Make(owner, name, caption);
  action->setCheckable(true);
  return action;
}

// The name goes on the submenu's menuAction, the item that stands for it in the parent menu.
QMenu* SubMenu(QMenu& parent, const char* name, const char* caption) {
  QMenu* menu = parent.addMenu(QString::fromUtf8(caption));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  return menu;
}

// Each call appends to the menu bar, so the calls below set the bar's order: File, Downloads,
// History, View, Windows, Help.
QMenu* TopMenu(QMainWindow& window, const char* name, const char* caption) {
  QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(caption));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  return menu;
}

}  // namespace

TMainActions::TMainActions(QMainWindow& w) {
  Projects = Make(&w, "actProjects", "&Projects", QStyle::SP_DirIcon);
  Web = Make(&w, "actWeb", "&HTTP", QStyle::SP_DriveNetIcon);
  File = Make(&w, "actFile", "&FTP", QStyle::SP_DirLinkIcon);
  Newsgroups = Make(&w, "actNewsgroups", "&NNTP", QStyle::SP_MessageBoxInformation);
  HistoryToday = Make(&w, "actHistoryToday", "&Today", QStyle::SP_FileDialogDetailedView);
  HistoryWeek = Make(&w, "actHistoryWeek", "This &Week", QStyle::SP_FileDialogDetailedView);
  HistoryMonth = Make(&w, "actHistoryMonth", "This &Month", QStyle::SP_FileDialogDetailedView);
  HistoryAll = Make(&w, "actHistoryAll", "&All Files", QStyle::SP_FileDialogListView);
  News = Make(&w, "actNews", "&News", QStyle::SP_FileDialogContentsView);
  // QActionGroup is exclusive by default, so checking one view unchecks the one before it; the
  // nine views are made checkable in the loop below rather than through Check.
  Views = new QActionGroup(&w);
  for (QAction* view : {Projects, Web, File, Newsgroups, HistoryToday, HistoryWeek, HistoryMonth,
                        HistoryAll, News}) {
    view->setCheckable(true);
    Views->addAction(view);
  }

  // These three and Properties sit in the Downloads menu, in the tool bar and in DownloadListMenu
  // as the same objects.
  DownloadPlay = Make(&w, "actDownloadPlay", "&Start Selected(s)", QStyle::SP_MediaPlay);
  DownloadPause = Make(&w, "actDownloadPause", "&Pause Selected(s)", QStyle::SP_MediaPause);
  DownloadStop = Make(&w, "actDownloadStop", "&Cancel Selected(s)", QStyle::SP_MediaStop);
  PriorityIdle = Make(&w, "actPopupHPriorityIdle", "&Idle");
  PriorityBelowNormal = Make(&w, "actPopupHPriorityBelowNormal", "&Below Normal");
  PriorityNormal = Make(&w, "actPopupHPriorityNormal", "&Normal");
  PriorityAboveNormal = Make(&w, "actPopupHPriorityAboveNormal", "&Above Normal");
  PriorityTopMost = Make(&w, "actPopupHPriorityTopMost", "&Top Most");
  Properties = Make(&w, "actPopupHProperties", "&Properties...", QStyle::SP_FileDialogInfoView);
  SelectAll = Make(&w, "actSelectAll", "Select &All");
  // Standard key sequences map to the platform's usual keys, e.g. Ctrl+A on most desktops.
  SelectAll->setShortcut(QKeySequence::SelectAll);
  QuickDown = Make(&w, "actQuickDown", "&Quick Download...", QStyle::SP_ArrowDown);
  // The platform's New shortcut, usually Ctrl+N, starts a quick download.
  QuickDown->setShortcut(QKeySequence::New);
  BrowseDownload =
      Make(&w, "actBrowseDownload", "Open &Download Directory...", QStyle::SP_DirOpenIcon);
  MonitorClicks = Check(&w, "actMonitoring", "&Monitor Clicks");
  FilterBanners = Check(&w, "actFilterBanner", "&Filter Banners");
  DropTarget = Check(&w, "actDropTarget", "&Drop Target");
  PasteUrls = Make(&w, "actCopy", "P&aste URL(s)", QStyle::SP_DialogOpenButton);
  // Takes the platform's Paste shortcut, usually Ctrl+V.
  PasteUrls->setShortcut(QKeySequence::Paste);
  DownloadBatch = Make(&w, "actDownloadBatch", "Download &Batch...");
  FtpExplorer = Make(&w, "actFtpExplorer", "F&TP Explorer...");
  HttpExplorer = Make(&w, "actHttpExplorer", "&HTTP Explorer...");
  NntpExplorer = Make(&w, "actNNTPExplorer", "&NNTP Explorer...");
  Search = Make(&w, "actSearch", "Sea&rch Files...");
  SearchFile = Make(&w, "actSearchFile", "Search for &Files...");
  SearchMusic = Make(&w, "actSearchMusic", "Search for &Music...");
  SearchVideo = Make(&w, "actSearchVideo", "Search for &Videos...");
  SearchImages = Make(&w, "actSearchImages", "Search for &Images...");
  PopupExplorer = Check(&w, "actPopupExplorer", "Kill Popups for &Explorer");
  PopupNetscape = Check(&w, "actPopupNetscape", "Kill Popups for &Netscape");
  PopupOpera = Check(&w, "actPopupOpera", "Kill Popups for &Opera");
  Reset = Make(&w, "actReset", "&Reset Counter");
  Options = Make(&w, "actOptions", "&Options...", QStyle::SP_FileDialogDetailedView);
  Minimize = Make(&w, "actMinimize", "&Minimize");
  Restore = Make(&w, "actRestore", "&Restore");
  ClosePopup = Make(&w, "actClosePopup", "&Close this menu");
  FileExit = Make(&w, "actFileExit", "E&xit", QStyle::SP_DialogCloseButton);

  HExecute = Make(&w, "actPopupHExecute", "&Execute...", QStyle::SP_FileIcon);
  HBrowse = Make(&w, "actPopupHBrowse", "&Browse...", QStyle::SP_DirOpenIcon);
  HDelete = Make(&w, "actPopupHDelete", "&Delete", QStyle::SP_TrashIcon);
  ClearHistory = Make(&w, "actClearHistory", "C&lear History");
  HCheckUpdate = Make(&w, "actPopupHCheckUpdate", "&Check for update", QStyle::SP_BrowserReload);
  HDownloadAgain = Make(&w, "actPopupHDownloadAgain", "&Download again", QStyle::SP_ArrowDown);
  HCopyUrl = Make(&w, "actPopupHCopyUrl", "Copy &URL");
  HCopyReferer = Make(&w, "actPopupHCopyReferer", "Copy &Source URL");
  HSurfTo = Make(&w, "actPopupHSurfTo", "&Open URL in Browser");
  HSurfToReferer = Make(&w, "actPopupHSurfToReferer", "Open Source Page");
  HistoryEdit = Make(&w, "actHistoryEdit", "Edit &Categories...");
  Help = Make(&w, "actHelp", "&Help", QStyle::SP_DialogHelpButton);
  Help->setShortcut(QKeySequence::HelpContents);
  Support = Make(&w, "actSupport", "&Support", QStyle::SP_MessageBoxQuestion);
  VisitSite = Make(&w, "actVisitSite", "&Visit Website", QStyle::SP_DriveNetIcon);
  ShowStats = Make(&w, "actShowStats", "S&tatistics...");
  About = Make(&w, "actAbout", "&About", QStyle::SP_MessageBoxInformation);

  ShowGrids = Check(&w, "actShowGrids", "Show &Grids");
  OutlookBar = Check(&w, "actOutlookBar", "Show &Bar");
  Sounds = Check(&w, "actSounds", "&Sound Effects");
  SpeedHttp = Check(&w, "actSpeedHttp", "Limit &HTTP Speed");
  SpeedFtp = Check(&w, "actSpeedFtp", "Limit &FTP Speed");
  SpeedNntp = Check(&w, "actSpeedNntp", "Limit &NNTP Speed");
  LargeIcons = Check(&w, "actLargeIcons", "&Large Icons");
  ToolbarCust = Make(&w, "actToolbarCust", "&Customize Toolbar...");
  English = Check(&w, "actEnglish", "&English");
  French = Check(&w, "actFrench", "&French");
  // A separate exclusive group for the languages, so choosing one unchecks the other without
  // touching the selected view.
  auto* languages = new QActionGroup(&w);
  languages->addAction(English);
  languages->addAction(French);

  ImportGetright = Make(&w, "actImportGetright", "From a &Getright File...");
  ImportList = Make(&w, "actImportList", "From a &List...");
  ImportXml = Make(&w, "actImportXML", "From an &XML File...");
  ImportNzb = Make(&w, "actImportNZB", "From an &NZB File...");
  ExportGetright = Make(&w, "actExportGetright", "As a &Getright File...");
  ExportHtml = Make(&w, "actExportHtml", "As an &HTML File...");
  ExportList = Make(&w, "actExportList", "As a &List...");
  ExportCsv = Make(&w, "actExportCsv", "As a &CSV File...");
  ExportXml = Make(&w, "actExportXml", "As an &XML File...");

  NewJob = Make(&w, "actNewJob", "&New Job...", QStyle::SP_FileDialogNewFolder);
  NewGrab = Make(&w, "actNewGrab", "Download a Single &File...");
  DownloadWebsite = Make(&w, "actDownloadWebsite", "Download a &Website...");
  DownloadFtp = Make(&w, "actDownloadFtp", "Download an F&TP Site...");
  DownloadNntp = Make(&w, "actDownloadNNTP", "Download from News&groups...");
  OpenProject = Make(&w, "actOpenProject", "&Open Project...");
  SaveProjects = Make(&w, "actSaveProjects", "&Save All Projects");

  QMenu* file = TopMenu(w, "mnuFile", "&File");
  file->addAction(NewJob);
  QMenu* jobs = SubMenu(*file, "mnuNewJobs", "Ne&w");
  jobs->addActions({NewGrab, DownloadWebsite, DownloadFtp, DownloadNntp});
  file->addActions({QuickDown, PasteUrls, DownloadBatch});
  file->addSeparator();
  file->addActions({FtpExplorer, HttpExplorer, NntpExplorer, Search});
  QMenu* searches = SubMenu(*file, "mnuSearchFor", "Search &By Kind");
  searches->addActions({SearchFile, SearchMusic, SearchVideo, SearchImages});
  file->addSeparator();
  file->addActions({OpenProject, SaveProjects});
  // Recent Projects, and Recent Downloads and Windows below, are created empty here; the members
  // are the only way to reach them once the constructor returns.
  RecentProjects = SubMenu(*file, "mnuRecentProjects", "Recent &Projects");
  file->addSeparator();
  QMenu* import = SubMenu(*file, "mnuImport", "&Import");
  import->addActions({ImportGetright, ImportList, ImportXml, ImportNzb});
  // Kept in a member because DownloadListMenu offers the same submenu through its menu action.
  Export = SubMenu(*file, "mnuExport", "&Export");
  Export->addActions({ExportGetright, ExportHtml, ExportList, ExportCsv, ExportXml});
  file->addSeparator();
  file->addAction(BrowseDownload);
  Recent = SubMenu(*file, "mnuRecent", "&Recent Downloads");
  file->addSeparator();
  file->addActions({Minimize, FileExit});

  QMenu* downloads = TopMenu(w, "mnuDownloads", "&Downloads");
  downloads->addActions({DownloadPlay, DownloadPause, DownloadStop});
  // Kept in a member because DownloadListMenu reuses its menu action.
  Priority = SubMenu(*downloads, "actPopupHPriority", "&Priority");
  Priority->addActions(
      {PriorityIdle, PriorityBelowNormal, PriorityNormal, PriorityAboveNormal, PriorityTopMost});
  downloads->addActions({Properties, SelectAll});
  downloads->addSeparator();
  downloads->addActions({SpeedHttp, SpeedFtp, SpeedNntp});
  downloads->addSeparator();
  downloads->addActions({MonitorClicks, FilterBanners, DropTarget});
  QMenu* popups = SubMenu(*downloads, "mnuPopupKiller", "Popup &Killer");
  popups->addActions({PopupExplorer, PopupNetscape, PopupOpera});

  QMenu* history = TopMenu(w, "mnuHistory", "&History");
  history->addActions({HistoryToday, HistoryWeek, HistoryMonth, HistoryAll});
  history->addSeparator();
  // HistoryListMenu runs here on a partly built object; it works only because every action it
  // returns was created above, so moving those lines below this one would add null entries.
  history->addActions(HistoryListMenu());
  history->addSeparator();
  history->addAction(HistoryEdit);

  QMenu* view = TopMenu(w, "mnuView", "&View");
  // Only four views reach the View menu; the history views sit in the History menu and News in the
  // Help menu, while the group still spans all nine.
  view->addActions({Projects, Web, File, Newsgroups});
  view->addSeparator();
  view->addActions({ShowGrids, OutlookBar, Sounds, LargeIcons, ToolbarCust});
  view->addSeparator();
  view->addAction(Reset);
  QMenu* language = SubMenu(*view, "mnuLanguage", "&Language");
  language->addActions({English, French});
  view->addSeparator();
  view->addAction(Options);

  Windows = TopMenu(w, "mnuWindows", "&Windows");

  QMenu* help = TopMenu(w, "mnuHelp", "He&lp");
  help->addActions({Help, News, Support, VisitSite});
  help->addSeparator();
  help->addActions({ShowStats, About});

  // The title is empty; the object name lets QMainWindow save and restore the bar's position in
  // its state.
  ToolBar = w.addToolBar(QString());
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Short labels under the icons, so that the bar fits the window's default width.
  for (auto [action, label] :
       {std::pair{QuickDown, "Quick"}, std::pair{PasteUrls, "Paste"},
        std::pair{DownloadPlay, "Start"}, std::pair{DownloadPause, "Pause"},
        std::pair{DownloadStop, "Cancel"}, std::pair{Properties, "Properties"},
        std::pair{BrowseDownload, "Folder"}}) {
    // setIconText changes only the label the tool bar shows under the icon; the menus keep the
    // longer text.
    action->setIconText(QString::fromUtf8(label));
  }
  ToolBar->addActions({QuickDown, PasteUrls});
  ToolBar->addSeparator();
  ToolBar->addActions({DownloadPlay, DownloadPause, DownloadStop});
  ToolBar->addSeparator();
  ToolBar->addActions({Properties, BrowseDownload});

  // The tray menu is a QMenu owned by the window; Restore appears only here, and FileExit is
  // shared with the File menu.
  Tray = new QMenu(&w);
  Tray->setObjectName(QStringLiteral("TrayMenu"));
  Tray->addActions({Restore, QuickDown, Minimize});
  Tray->addSeparator();
  Tray->addAction(FileExit);
  Tray->addSeparator();
  Tray->addAction(ClosePopup);
}

// Passing the submenus' menu actions puts the same Priority and Export menus into the context menu
// rather than copies.
QList<QAction*> TMainActions::DownloadListMenu() const {
  return {DownloadPlay, DownloadPause, DownloadStop,        Priority->menuAction(),
          Properties,   SelectAll,     Export->menuAction()};
}

// Both the History menu and the history context menu use this list, so its order is the order of
// both.
QList<QAction*> TMainActions::HistoryListMenu() const {
  return {HExecute, HBrowse,  HDelete,      HCheckUpdate,   HDownloadAgain,
          HSurfTo,  HCopyUrl, HCopyReferer, HSurfToReferer, ClearHistory};
}
