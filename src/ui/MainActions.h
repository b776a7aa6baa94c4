#pragma once

#include <QList>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;

// The commands of the main window with their English captions, and the menus and toolbar that
// offer them. Every action and menu bears the object name a language file uses for it.
struct TMainActions {
  explicit TMainActions(QMainWindow& window);

  // The pages: projects, HTTP, FTP, news.
  QAction *Projects, *Web, *File, *Newsgroups;
  // The history list's filters.
  QAction *HistoryToday, *HistoryWeek, *HistoryMonth, *HistoryAll;
  // One checked at a time: a page, or a history filter.
  QActionGroup* Views;

  QAction *DownloadPlay, *DownloadPause, *DownloadStop;
  QMenu* Priority;
  QAction *PriorityIdle, *PriorityBelowNormal, *PriorityNormal, *PriorityAboveNormal,
      *PriorityTopMost;
  QAction *Properties, *SelectAll, *QuickDown, *BrowseDownload, *Reset, *Options;
  // Capture: the monitoring switches, the drop window, pasting and batches.
  QAction *MonitorClicks, *FilterBanners, *DropTarget, *PasteUrls, *DownloadBatch;
  // The remote-file windows: the explorers and the file search, also opened on one kind of
  // file.
  QAction *FtpExplorer, *HttpExplorer, *NntpExplorer, *Search;
  QAction *SearchFile, *SearchMusic, *SearchVideo, *SearchImages;
  // The popup killer's browser switches.
  QAction *PopupExplorer, *PopupNetscape, *PopupOpera;
  QAction *Minimize, *Restore, *FileExit;
  // Closes the tray menu without doing anything else.
  QAction* ClosePopup;

  QAction *HExecute, *HBrowse, *HDelete, *ClearHistory, *HCheckUpdate, *HDownloadAgain, *HCopyUrl,
      *HCopyReferer, *HSurfTo, *HSurfToReferer;

  // The categories dialog.
  QAction* HistoryEdit;
  // The news page, the manual, the vendor's support and home pages, statistics, About.
  QAction *News, *Help, *Support, *VisitSite, *ShowStats, *About;

  QAction *ShowGrids, *OutlookBar, *Sounds, *SpeedHttp, *SpeedFtp, *SpeedNntp;
  // The toolbar: its icon size and the dialog choosing its commands.
  QAction *LargeIcons, *ToolbarCust;
  QAction *English, *French;

  QAction *ImportGetright, *ImportList, *ImportXml, *ImportNzb;
  QAction *ExportGetright, *ExportHtml, *ExportList, *ExportCsv, *ExportXml;
  QMenu *Export, *Recent;
  // Project files: open one (the reopen dialog), write every open one, the recent ones.
  QAction *OpenProject, *SaveProjects;
  // The new-job wizard, on its first page or on one job's path: a single download, a web, FTP
  // or news project.
  QAction *NewJob, *NewGrab, *DownloadWebsite, *DownloadFtp, *DownloadNntp;
  QMenu* RecentProjects;

  // The open dialogs, listed when the menu opens.
  QMenu* Windows;
  QMenu* Tray;
  QToolBar* ToolBar;

  QList<QAction*> DownloadListMenu() const;
  QList<QAction*> HistoryListMenu() const;
};
