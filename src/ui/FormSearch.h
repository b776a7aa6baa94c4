#pragma once

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ui/FileTypes.h"
#include "ui/RemoteCall.h"
#include "ui/SForm.h"
#include "ui/SearchEngines.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class THttpClient;
class TSucker;

// "Search": asks a public file search service for a text, page after page, lists the links it
// returns and turns the chosen ones into downloads. The services come from
// search-engines.xml; the pages are fetched off the window's thread and Abort cuts them at once.
class TfoSearch : public TSFormOf<QWidget> {
 public:
  // The limits of the "Limit" choice, in its order; 0 is no limit.
  static constexpr size_t kLimits[] = {20, 200, 500, 0};
  // However many pages a service offers, a search without a limit stops after this many.
  static constexpr int kMaxPages = 500;

  TfoSearch(TSucker& sucker, std::vector<TSearchType> types, QWidget* owner = nullptr);
  // With the services of the home's or the shipped search-engines.xml; a file that cannot be
  // read leaves the window without services, saying why.
  static TfoSearch* Open(TSucker& sucker, QWidget* owner);
  ~TfoSearch() override;

  QLineEdit* SearchText;
  QComboBox *AsBox, *OnBox, *LimitBox;
  QPushButton *SearchButton, *AbortButton, *DownloadButton;
  QTreeWidget* Results;
  QLabel* Status;

  bool Busy() const { return call_.Busy(); }
  // The pages fetched by the last search.
  int PagesFetched() const { return pages_; }

  void Search();
  void Abort();
  void DownloadSelected();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowServices();
  void AddRows(const std::vector<std::string>& urls);
  void Finish(const std::string& error);

  TSucker& sucker_;
  std::vector<TSearchType> types_;
  // A fresh client for each search, shared with its worker: a cut one stays cut.
  std::shared_ptr<THttpClient> client_;
  TRemoteCall call_;
  TFileTypes fileTypes_;
  std::shared_ptr<std::atomic<bool>> aborted_;
  int pages_ = 0;
};
