#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/ClassCapture.h"
#include "capture/HeadlessHost.h"
#include "core/VnTranslator.h"
#include "ui/HistoryFilter.h"
#include "ui/Prompts.h"
#include "ui/VendorPages.h"

class QLabel;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class TSDownload;
class TSHistoryItem;
class TSucker;
class TDownloadList;
class TProjectList;
class TSProject;
class THistoryList;
class TSideBar;
class TSoundPlayer;
class TSpeedGraphView;
class TfoDrop;
class TfoAbout;
class TfoCategories;
class TfoNewJob;
class TfoNntpExplorer;
class TfoOptions;
class TfoStatistics;
class TMainToolBar;
class TNewsPage;
class TUrlDrop;
struct TMainActions;

// The main window: the download lists of the three protocols, the projects and the history,
// the status bar, the side bar, menus, toolbar and tray icon. It subscribes to the controller's
// hooks for as long as it exists and gives the controller its desktop outputs.
class TfoMain : public QMainWindow {
 public:
  // The controller has started (its options are loaded).
  explicit TfoMain(TSucker& sucker);
  ~TfoMain() override;

  // What the window asks the user; tests answer instead.
  TPrompts Prompts;
  // The end of the program, after the window stored its column widths (Exit).
  std::function<void()> ExitRequested;

  TMainActions& Actions() { return *actions_; }
  TMainToolBar& ToolBar() { return *toolBar_; }
  TDownloadList& HttpList() { return *httpList_; }
  TDownloadList& FtpList() { return *ftpList_; }
  TDownloadList& NntpList() { return *nntpList_; }
  THistoryList& HistoryList() { return *historyList_; }
  TProjectList& ProjectList() { return *projectList_; }
  TNewsPage& NewsPage() { return *newsPage_; }
  // The list of the download's protocol.
  TDownloadList& ListOf(const TSDownload& download);
  QWidget* CurrentPage() const;
  void ShowPage(QWidget* page);
  void ShowHistory(const THistoryFilter& filter);
  // The size at which the lists show every column (the default size, screen allowing).
  QSize FittingSize() const;
  // The status bar's panels, 0 to 4.
  QString PanelText(int panel) const;
  // The tray icon's hint, even when no tray can show it.
  const QString& TrayHint() const { return trayHint_; }

  // The program has loaded: the title takes the build text, and the window shows itself as
  // StartMinimized and MinimizeTray ask (hidden in the tray, minimised or normal); a home's
  // first start always shows it.
  void Open();

  // The capture rules, asking through the window's dialogs.
  TSCapture& Capture() { return *capture_; }
  // Replaces the capture dialogs (tests answer instead of the user).
  void SetCaptureDialogs(std::unique_ptr<TCaptureDialogs> dialogs);

  // --- the hand-over receiver's side: another instance asked to be shown, or a URL was taken
  THeadlessHost::THandlers HandOverHandlers();
  void ShowRequested();
  void ShowListOf(const TSDownload& download);
  // The HTTP list, or the FTP one for an ftp URL.
  void ShowListOfUrl(const std::string& url);

  // --- commands
  void StartSelected();
  void PauseSelected();
  void CancelSelected();
  void SetPriority(uint16_t priority);
  void ShowProperties();
  // A new "NNTP Explorer" in the window's language, showing its downloads in the news list.
  TfoNntpExplorer* OpenNntpExplorer();
  // The new-job wizard with the clipboard's URL, on its first page or, given one of its Job
  // buttons, on that job's path.
  void OpenNewJob(QRadioButton* TfoNewJob::*job = nullptr);
  // The file search, its "as" choice on `type` (an index of TSearchEngines::EveryType).
  void OpenSearch(int type);
  void QuickDownload();
  // Asks how to reopen the project file (nothing when it is open already) and opens it; a file
  // that cannot be opened is reported.
  void OpenProjectFile(const std::string& path);
  // Asks for a project file, then as above.
  void OpenProject();
  void SaveAllProjects();
  // Every URL line and anchor of the clipboard's text is offered (AddPrompt).
  void PasteUrls();
  // The same for pasted or dropped text; the list of the last URL is shown.
  void OfferText(const std::string& text);
  void DownloadBatch();
  // The drop window while DropVisible is on (null before the window opens, and while off).
  TfoDrop* DropWindow() const { return dropWindow_.get(); }
  void OpenDownloadDirectory();
  void ResetCounter();
  void HistoryExecute();
  void HistoryBrowse();
  void HistoryDelete();
  void HistoryClear();
  void HistoryCheckUpdate();
  void HistoryDownloadAgain();
  void ExportSelected(const QString& filter);
  void Import(const QString& filter);
  void SetLanguage(const std::string& name);
  // The options dialog, made when none is open, shown and raised.
  TfoOptions* ShowOptions();
  // The news page, fetched anew from the news address with the language and version.
  void ShowNews();
  // The manual of the language, with the desktop's default handler.
  void ShowHelp();
  // The vendor's support or home page in the user's browser (their commands are disabled
  // without an address).
  void OpenSupport();
  void VisitWebsite();
  TfoAbout* ShowAbout();
  TfoStatistics* ShowStatistics();
  // The categories dialog; its Ok rebuilds the side bar's category views.
  TfoCategories* EditCategories();
  // History: the selected entry's URL, or its referer, in the user's browser.
  void HistoryOpenInBrowser(bool referer);
  // The Windows menu: one entry per open dialog, which brings it to the front.
  void BuildWindowsMenu();
  void Minimize();
  void Restore();
  // A click on the tray icon: a single one restores the window, or hides it when it is shown; a
  // double click restores it.
  void TrayActivated(QSystemTrayIcon::ActivationReason why);
  // Stores the column widths, then hands over to ExitRequested.
  void Exit();
  // Writes every list's widths into the "Columns" option section, replacing its content.
  void StoreColumns();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildPages();
  void BuildStatusBar();
  void BuildSideBar();
  // The History section: the filters, then one view per category.
  void BuildCategoryViews();
  void OpenInBrowser(const std::string& url);
  // The news, support and home addresses; Support and Visit Website only with theirs.
  void LoadVendorPages();
  void BuildTray();
  void Connect();
  void ConnectCommand(QAction* action, std::function<void()> command);
  void ConnectToggle(QAction* action, std::function<void(bool)> toggled);
  void Subscribe();
  void Unsubscribe();
  void Populate();
  void RestoreColumns();
  void PlaceWindow();
  void ApplyOptions();
  void ApplyLanguage();
  void UpdateTitle();
  void ShowDropWindow(bool on);
  void ClipboardChanged();

  void OnDownloadChanged(TSDownload& download);
  void OnDownloadRemoved(TSDownload& download);
  void OnHint(const std::string& text);
  void OnBeforeSave();
  // Panels 0, 2 and 3 and the tray hint, at most once a second unless forced.
  void RefreshStatus(bool force);
  void SetTrayHint(const QString& hint);
  void UpdateCommands();
  void BuildRecentMenu();
  void BuildRecentProjectsMenu();
  // The selected projects still open, when the project list is shown.
  std::vector<TSProject*> SelectedProjects() const;
  // Start, Pause and Cancel on the project list.
  void StartProjects(const std::vector<TSProject*>& projects);
  void PauseProjects(const std::vector<TSProject*>& projects);
  void CancelProjects(const std::vector<TSProject*>& projects);

  TDownloadList* CurrentDownloadList() const;
  std::vector<TSDownload*> Resolve(const std::vector<std::string>& ids) const;
  TSDownload* FindDownload(const std::string& id) const;
  // The selected downloads of the page shown; asks StatusSelect and gives nothing when none.
  std::vector<std::string> SelectionOrComplain();
  std::vector<const TSHistoryItem*> HistorySelectionOrComplain();
  // The selected entries still in the history (a modal question may have let some go).
  std::vector<const TSHistoryItem*> StillListed(const std::vector<const TSHistoryItem*>& entries);

  using Clock = std::chrono::steady_clock;

  TSucker& sucker_;
  std::unique_ptr<TMainActions> actions_;
  std::unique_ptr<TMainToolBar> toolBar_;
  std::unique_ptr<TCaptureDialogs> captureDialogs_;
  std::unique_ptr<TSCapture> capture_;
  TVnTranslator translator_;
  QString caption_;
  bool loaded_ = false;

  TSideBar* sideBar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  TDownloadList* httpList_ = nullptr;
  TDownloadList* ftpList_ = nullptr;
  TDownloadList* nntpList_ = nullptr;
  TProjectList* projectList_ = nullptr;
  THistoryList* historyList_ = nullptr;
  QList<QAction*> categoryViews_;
  int historySection_ = -1;
  TNewsPage* newsPage_ = nullptr;
  TVendorPages vendor_;

  QLabel* speedPanel_ = nullptr;
  TSpeedGraphView* graphPanel_ = nullptr;
  QLabel* filesPanel_ = nullptr;
  QLabel* sizePanel_ = nullptr;
  QLabel* hintPanel_ = nullptr;
  Clock::time_point statusTime_{};

  QSystemTrayIcon* tray_ = nullptr;
  QString trayHint_;
  Clock::time_point trayHintTime_{};
  std::unique_ptr<TSoundPlayer> sound_;
  std::unique_ptr<TfoDrop> dropWindow_;
  TUrlDrop* listDrop_ = nullptr;
  QPointer<TfoOptions> options_;
  // What the window itself last put on the clipboard.
  QString ownCopy_;
};
