/*
 * A window that runs a newsgroup listing on a worker through TRemoteCall and shows the latest
 * group reached. The worker stores each group in a shared TLatest and posts at most one ShowLatest
 * at a time; its end posts Ended, which records the list, reports, calls Finished once and closes.
 * A first Cancel asks the job to stop and keeps the window open; a second Cancel or a close drops
 * the call, aborts and finishes as failed.
 */
#include "ui/FormDownloadList.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "news/GroupListDownload.h"

// The group the worker reached last; the window shows it when it gets to it, so a fast listing
// never floods the window's queue.
struct TfoDownloadList::TLatest {
  // Guards the three fields below: the worker writes them and the window reads them.
  std::mutex lock;
  int64_t number = 0;
  std::string name;
  // Set when a ShowLatest is queued and cleared when it runs.
  bool posted = false;
};

TfoDownloadList::TfoDownloadList(TSucker& sucker, const TNewsServer& server, bool full,
                                 QWidget* parent)
    : TSForm("TfoDownloadList", QStringLiteral("foDownloadList"), parent),
      sucker_(sucker),
      full_(full),
      job_(std::make_shared<TGroupListDownload>(server, sucker.Home())),
      latest_(std::make_shared<TLatest>()),
      call_(sucker) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Downloading List"));
  Prompts = TPrompts::Dialogs(this);
  Number = new QLabel(QStringLiteral("0"), this);
  Number->setObjectName(QStringLiteral("lbNumber"));
  GroupName = new QLabel(this);
  GroupName->setObjectName(QStringLiteral("lbGroup"));
  GroupName->setMinimumWidth(320);
  Progress = new QProgressBar(this);
  // How many groups a server carries is known only at the end.
  Progress->setRange(0, 0);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("btCancel"));
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelListing(); });
  auto* row = new QHBoxLayout;
  row->addWidget(Number);
  row->addWidget(GroupName, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(server.Address), this));
  layout->addLayout(row);
  layout->addWidget(Progress);
  layout->addLayout(buttons);
  TranslateForm();
}

TfoDownloadList::~TfoDownloadList() {
  // A listing still running ends at once; its worker is waited for as the members go.
  call_.Drop();
  job_->Abort();
}

void TfoDownloadList::Start() {
  Bring();
  call_.Run(
      [job = job_, latest = latest_, full = full_, this](const TRemoteCall::TPost& post) {
        const bool completed = job->Run(full, [&](int64_t number, const std::string& name) {
          const std::lock_guard<std::mutex> hold(latest->lock);
          latest->number = number;
          latest->name = name;
          // For example, if 500 groups arrive before the window gets to run, only one ShowLatest
          // is queued, and it shows group 500.
          if (latest->posted) return;
          latest->posted = true;
          post([this] { ShowLatest(); });
        });
        post([this, completed] { Ended(completed, {}); });
      },
      [this](const std::string& error) {
        // Success or a stop arrives through the posted Ended, so this callback only passes on
        // errors.
        if (!error.empty()) Ended(false, error);
      });
}

void TfoDownloadList::ShowLatest() {
  int64_t number = 0;
  std::string name;
  {
    const std::lock_guard<std::mutex> hold(latest_->lock);
    latest_->posted = false;
    number = latest_->number;
    name = latest_->name;
  }
  shown_ = number;
  Number->setText(QString::number(number));
  GroupName->setText(QString::fromStdString(name));
}

void TfoDownloadList::Ended(bool completed, const std::string& error) {
  // Has effect at most once; anything arriving after Finish is ignored.
  if (finished_) return;
  // Shows the final count before any message box appears.
  ShowLatest();
  if (!error.empty()) {
    Prompts.Inform(QString::fromStdString(error));
  } else if (completed) {
    if (job_->Record(sucker_.NntpHosts, Now())) sucker_.SaveSoon();
    if (job_->Received() > 0) {
      std::string text = Msg().GroupDownloaded;
      const size_t at = text.find("%d");
      // With a message "%d groups" and 1200 received, the text reads "1200 groups"; only the first
      // "%d" is replaced.
      if (at != std::string::npos) text.replace(at, 2, std::to_string(job_->Received()));
      Prompts.Inform(QString::fromStdString(text));
    }
  }
  Finish(completed);
  close();
}

void TfoDownloadList::Finish(bool completed) {
  if (finished_) return;
  finished_ = true;
  if (Finished) Finished(completed);
}

void TfoDownloadList::CancelListing() {
  if (finished_ || !call_.Busy()) {
    close();
    return;
  }
  // The first click lets the job stop on its own and still end through Ended; a second click gives
  // up on it.
  if (++cancels_ == 1) {
    job_->Stop();
    CancelButton->setText(QStringLiteral("Close"));
    return;
  }
  call_.Drop();
  job_->Abort();
  Finish(false);
  close();
}

void TfoDownloadList::closeEvent(QCloseEvent* event) {
  // Closing a running listing counts as the first Cancel and keeps the window open.
  if (!finished_ && call_.Busy() && cancels_ == 0) {
    CancelListing();
    event->ignore();
    return;
  }
  // After a first Cancel, closing again abandons the listing just as a second Cancel would.
  if (!finished_ && call_.Busy()) {
    call_.Drop();
    job_->Abort();
    Finish(false);
  }
  event->accept();
}
