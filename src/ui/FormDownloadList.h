#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/NewsServer.h"
#include "ui/Prompts.h"
#include "ui/RemoteCall.h"
#include "ui/SForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TGroupListDownload;
class TSucker;

// "Downloading List": fetches a news server's group list, in full or only the new groups, on a
// worker thread, showing each group as it comes. A completed listing sets the entry's File and
// Date; errors show the server's reply. Cancel (or closing) first ends the listing after the
// current line, a second time cuts the connection and closes at once. The window closes itself
// when the listing ended, and deletes itself.
class TfoDownloadList : public TSForm {
 public:
  TfoDownloadList(TSucker& sucker, const TNewsServer& server, bool full, QWidget* parent = nullptr);
  ~TfoDownloadList() override;

  // Shows the window and starts the listing.
  void Start();
  // The Cancel button.
  void CancelListing();
  bool Running() const { return call_.Busy(); }
  int64_t Received() const { return shown_; }

  // The messages it shows; tests answer instead.
  TPrompts Prompts;
  // Once, when the listing ended, before the window closes: whether the list was written.
  std::function<void(bool completed)> Finished;

  QLabel* Number;
  QLabel* GroupName;
  QProgressBar* Progress;
  QPushButton* CancelButton;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct TLatest;

  void ShowLatest();
  void Ended(bool completed, const std::string& error);
  void Finish(bool completed);

  TSucker& sucker_;
  bool full_;
  std::shared_ptr<TGroupListDownload> job_;
  std::shared_ptr<TLatest> latest_;
  TRemoteCall call_;
  int cancels_ = 0;
  int64_t shown_ = 0;
  bool finished_ = false;
};
