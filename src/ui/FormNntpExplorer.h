#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/NewsServer.h"
#include "news/GroupBrowser.h"
// Complete before the dialog's header, which holds a QPointer to it.
#include "ui/FormDownloadList.h"
#include "ui/FormSelectGroup.h"
#include "ui/RemoteCall.h"
#include "ui/SForm.h"

class QLabel;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class TNntpClient;
class TSucker;

// "NNTP Explorer": lists the messages of one newsgroup, multi-part posts gathered in one row
// each, and turns the checked ones into article downloads. The listing runs off the window's
// thread for as long as the server takes (the user ends it by closing the window or listing
// again); the window answers and closes while it goes on, and a failure shows the server's reply.
class TfoNntpExplorer : public TSFormOf<QMainWindow> {
 public:
  explicit TfoNntpExplorer(TSucker& sucker, QWidget* owner = nullptr);
  ~TfoNntpExplorer() override;

  QTreeWidget* MessageList;
  QLabel* StatusText;
  QProgressBar* Progress;
  QAction *actSelectGroup, *actRefresh, *actDownload, *actCheckAll, *actCheckNone,
      *actCheckSelected, *actExit;

  // What the window asks the user ("Select Newsgroup", starting from the group shown); tests
  // answer instead.
  std::function<std::optional<TChosenGroup>()> AskGroup;
  std::function<void(const QString& text)> ShowError;
  // Shows the news downloads in the main window.
  std::function<void()> ShowNewsList;

  bool Busy() const { return call_.Busy(); }
  const TGroupBrowser& Browser() const { return browser_; }
  const std::string& Group() const { return group_; }
  // The last listing's failure, as the server or the system gave it; empty when none.
  const std::string& LastError() const { return lastError_; }
  // The row of the browser's row `index`.
  QTreeWidgetItem* Item(size_t index) const { return items_.at(index); }

  // The group to list next, with its server entry's address, port and login.
  void SetGroup(const TNewsServer& server, const std::string& group);
  // The commands (see the actions).
  void SelectGroup();
  void Refresh();
  void DownloadSelected();
  void CheckAll(bool on);
  void CheckSelected();
  void SortBy(int column);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildCommands();
  void BuildLayout();
  void Stop();
  void Receive(const std::vector<TNntpOverview>& lines);
  void ShowChanged();
  void ShowProgress();
  void ShowOrder();
  void Finish(const std::string& error);

  TSucker& sucker_;
  std::shared_ptr<TNntpClient> client_;
  TRemoteCall call_;
  TGroupBrowser browser_;
  std::vector<QTreeWidgetItem*> items_;
  TNewsServer server_;
  std::string group_;
  std::string lastError_;
  int64_t total_ = 0;
  bool downloading_ = false;
};
