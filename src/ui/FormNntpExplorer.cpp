/*
 * Lists the articles of one news group on a worker and lets the user check messages and hand them
 * to the controller as downloads. Refresh stops any running listing and clears the tree and the
 * TGroupBrowser. It then runs a TRemoteCall whose worker connects a TNntpClient, selects the group
 * and streams overview lines, posting them in batches to Receive. Receive feeds the browser and
 * draws the rows it reports changed, and Finish flushes the browser and shows the outcome. items_
 * is indexed by browser row, so tree items and browser_ rows must stay in step. Stop must run
 * before the window goes away.
 */
#include "ui/FormNntpExplorer.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "net/NntpClient.h"
#include "ui/ExplorerParts.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

enum Column { kName, kParts, kDate, kSize, kAuthor };

constexpr int kRowRole = Qt::UserRole;

// A zero date gives an empty text. Any other date goes through ToTimeT to epoch seconds and is
// shown in the default locale, as a short date followed by a long time.
QString DateText(double date) {
  if (date == 0) return {};
  const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(ToTimeT(date)));
  const QLocale locale;
  return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(time.time(), QLocale::LongFormat);
}

}  // namespace

TfoNntpExplorer::TfoNntpExplorer(TSucker& sucker, QWidget* owner)
    : TSFormOf("TfoNntpExplorer", QStringLiteral("foNntpExplorer"), owner, Qt::Window),
      sucker_(sucker),
      call_(sucker) {
  // The window deletes itself when closed, so the destructor, and with it Stop, runs on close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("NNTP Explorer"));
  BuildCommands();
  BuildLayout();
  // AskGroup and ShowError are replaceable hooks. By default the group chooser opens on the
  // current server address and group, and errors appear in a warning box.
  AskGroup = [this] {
    return TfoSelectGroup::Choose(sucker_, this, TPrompts::Dialogs(this), server_.Address, group_);
  };
  ShowError = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  resize(760, 480);
  TranslateForm();
}

// Cuts the worker loose so that it can no longer post into a destroyed window.
TfoNntpExplorer::~TfoNntpExplorer() {
  Stop();
}

void TfoNntpExplorer::BuildCommands() {
  actSelectGroup = NewCommand(this, "actSelectGroup", "Select &Group...");
  actRefresh = NewCommand(this, "actRefresh", "&Refresh", QKeySequence(Qt::Key_F5));
  actDownload = NewCommand(this, "actDownload", "&Download Selected(s)",
                           QKeySequence(Qt::CTRL | Qt::Key_Return));
  actCheckAll = NewCommand(this, "actCheckAll", "Check &All", QKeySequence(Qt::CTRL | Qt::Key_A));
  actCheckNone =
      NewCommand(this, "actCheckNone", "Check &None", QKeySequence(Qt::CTRL | Qt::Key_N));
  actCheckSelected = NewCommand(this, "actCheckSelected", "Check &Selected",
                                QKeySequence(Qt::CTRL | Qt::Key_Space));
  actExit = NewCommand(this, "actExit", "&Exit", QKeySequence(Qt::ALT | Qt::Key_F4));
  actSelectGroup->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  actRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  actDownload->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

  connect(actSelectGroup, &QAction::triggered, this, &TfoNntpExplorer::SelectGroup);
  connect(actRefresh, &QAction::triggered, this, &TfoNntpExplorer::Refresh);
  connect(actDownload, &QAction::triggered, this, &TfoNntpExplorer::DownloadSelected);
  connect(actCheckAll, &QAction::triggered, this, [this] { CheckAll(true); });
  connect(actCheckNone, &QAction::triggered, this, [this] { CheckAll(false); });
  connect(actCheckSelected, &QAction::triggered, this, &TfoNntpExplorer::CheckSelected);
  connect(actExit, &QAction::triggered, this, &QWidget::close);
  // Stays disabled until SetGroup receives a non-empty group.
  actRefresh->setEnabled(false);
}

void TfoNntpExplorer::BuildLayout() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  file->addActions({actSelectGroup, actRefresh});
  file->addSeparator();
  file->addAction(actExit);
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("mnuEdit"));
  edit->addAction(actDownload);
  edit->addSeparator();
  edit->addActions({actCheckAll, actCheckNone, actCheckSelected});

  QToolBar* bar = addToolBar(QStringLiteral("Commands"));
  bar->setObjectName(QStringLiteral("tbCommands"));
  bar->addActions({actSelectGroup, actRefresh});
  bar->addSeparator();
  bar->addAction(actDownload);

  MessageList = new QTreeWidget(this);
  MessageList->setObjectName(QStringLiteral("MessageList"));
  MessageList->setRootIsDecorated(false);
  MessageList->setUniformRowHeights(true);
  MessageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  MessageList->setHeaderLabels({QStringLiteral("Message"), QStringLiteral("Parts"),
                                QStringLiteral("Date"), QStringLiteral("Size"),
                                QStringLiteral("Author")});
  MessageList->setColumnWidth(kName, 300);
  MessageList->setColumnWidth(kParts, 60);
  MessageList->setColumnWidth(kDate, 180);
  MessageList->setColumnWidth(kSize, 80);
  MessageList->header()->setSectionsClickable(true);
  MessageList->setContextMenuPolicy(Qt::ActionsContextMenu);
  MessageList->addActions({actDownload, actCheckAll, actCheckNone, actCheckSelected});
  connect(MessageList->header(), &QHeaderView::sectionClicked, this, &TfoNntpExplorer::SortBy);
  // Only check changes in the name column are mirrored into the browser, using the row index
  // stored under kRowRole. Code that changes checks itself blocks signals so they do not echo back
  // here; CheckSelected does not.
  connect(MessageList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column != kName) return;
    browser_.SetChecked(item->data(kName, kRowRole).toULongLong(),
                        item->checkState(kName) == Qt::Checked);
  });
  setCentralWidget(MessageList);

  StatusText = new QLabel(this);
  Progress = new QProgressBar(this);
  Progress->setRange(0, 100);
  Progress->setMaximumWidth(160);
  Progress->hide();
  statusBar()->addWidget(StatusText, 1);
  statusBar()->addPermanentWidget(Progress);
}

void TfoNntpExplorer::SetGroup(const TNewsServer& server, const std::string& group) {
  server_ = server;
  group_ = group;
  setWindowTitle(QStringLiteral("NNTP Explorer - ") + Text(group) + QStringLiteral(" (") +
                 Text(server.Address) + QLatin1Char(')'));
  actRefresh->setEnabled(!group.empty());
}

void TfoNntpExplorer::SelectGroup() {
  const std::optional<TChosenGroup> choice = AskGroup();
  // A cancelled choice or an empty group keeps the current group and listing.
  if (!choice || choice->Group.empty()) return;
  SetGroup(choice->Server, choice->Group);
  Refresh();
}

void TfoNntpExplorer::Stop() {
  // The worker must not outlive the client it uses: cut it loose first.
  call_.Drop();
  if (client_) client_->Abort();
}

void TfoNntpExplorer::Refresh() {
  if (group_.empty()) return;
  // The old worker is cut loose before its rows are cleared, so none of its batches land in the
  // new listing.
  Stop();
  MessageList->clear();
  items_.clear();
  browser_.Clear();
  lastError_.clear();
  total_ = 0;
  Progress->setValue(0);
  Progress->show();
  StatusText->setText(QStringLiteral("Connecting to ") + Text(server_.Address));

  client_ = std::make_shared<TNntpClient>();
  client_->Host = server_.Address;
  client_->Port = server_.Port;
  client_->User = server_.User;
  client_->Password = server_.Pass;
  client_->Tls = server_.Tls;
  client_->ReadTimeout = 0;  // a whole group may take long to list: the user decides
  // The worker captures its own shared client and a copy of the group. It touches window state
  // only inside post callbacks; errors it throws end up in Finish as the error text.
  call_.Run(
      [this, client = client_, group = group_](const TRemoteCall::TPost& post) {
        client->Connect();
        client->SelectGroup(group);
        const TNntpGroupState state = client->Group;
        // The group's size comes from its number range: Low 100 and High 149 give 50, and High
        // below Low (an empty group) gives 0.
        const int64_t count = state.High >= state.Low ? state.High - state.Low + 1 : 0;
        post([this, count] {
          total_ = count;
          StatusText->setText(QStringLiteral("Listing %1 messages").arg(count));
        });
        std::vector<TNntpOverview> batch;
        int64_t listed = 0;
        if (count > 0) {
          client->ListOverview(state.Low, state.High, [&](std::string_view line) {
            // Each number names one message at most: the listing's only size limit.
            if (++listed > count)
              throw std::runtime_error("The server listed more messages than the group holds.");
            batch.push_back(TNntpOverview::Parse(line));
            // Lines are sent on in batches of kBatch. The remainder, possibly empty, is posted
            // after the loop, where Receive ignores an empty batch.
            if (batch.size() < TGroupBrowser::kBatch) return;
            post([this, lines = std::move(batch)] { Receive(lines); });
            batch.clear();
          });
        }
        post([this, lines = std::move(batch)] { Receive(lines); });
        client->Quit();
      },
      [this](const std::string& error) { Finish(error); });
}

// Gather reports whether a line was processed; when none was, nothing is redrawn.
void TfoNntpExplorer::Receive(const std::vector<TNntpOverview>& lines) {
  bool processed = false;
  for (const TNntpOverview& line : lines) processed |= browser_.Gather(line);
  if (!processed) return;
  ShowChanged();
  ShowProgress();
}

void TfoNntpExplorer::ShowProgress() {
  const int64_t done = static_cast<int64_t>(browser_.Processed());
  // For example, 30 processed of 120 gives 25%. The value is capped at 100, and an unknown total
  // of 0 shows 100.
  const int percent =
      total_ > 0 ? static_cast<int>(std::min<int64_t>(done * 100 / total_, 100)) : 100;
  Progress->setValue(percent);
  StatusText->setText(QStringLiteral("%1 messages (%2%)").arg(done).arg(percent));
}

void TfoNntpExplorer::ShowChanged() {
  // Blocks signals so that setting check states here does not reach the itemChanged handler. Rows
  // already shown get only their parts, size and completion refreshed; new rows also get their
  // fixed name, date, author and check state.
  const QSignalBlocker quiet(MessageList);
  const std::vector<TBrowserRow>& rows = browser_.Rows();
  const QIcon complete = style()->standardIcon(QStyle::SP_DialogApplyButton);
  for (size_t index : browser_.TakeChanged()) {
    const TBrowserRow& row = rows[index];
    QTreeWidgetItem* item = nullptr;
    if (index < items_.size()) {
      item = items_[index];
    } else {
      item = new QTreeWidgetItem(MessageList);
      item->setData(kName, kRowRole, static_cast<qulonglong>(index));
      item->setCheckState(kName, row.Checked ? Qt::Checked : Qt::Unchecked);
      item->setText(kName, Text(row.Name));
      item->setText(kDate, DateText(row.Date));
      item->setText(kAuthor, Text(row.Author));
      item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
      items_.push_back(item);
    }
    item->setText(kParts, Text(TGroupBrowser::PartsText(row)));
    item->setText(kSize, Text(TSucker::FormatSize(row.Size)));
    item->setIcon(kParts, row.Complete() ? complete : QIcon());
    item->setToolTip(kParts, row.Complete() ? QStringLiteral("Complete") : QString());
  }
}

// Flushes whatever the browser still holds before showing the final state. The success and error
// paths both hide the progress bar.
void TfoNntpExplorer::Finish(const std::string& error) {
  browser_.Flush();
  ShowChanged();
  Progress->hide();
  if (error.empty()) {
    // Numbers the server skipped were counted in the group's size: the listing is whole.
    total_ = static_cast<int64_t>(browser_.Processed());
    ShowProgress();
    return;
  }
  lastError_ = error;
  StatusText->setText(Text(error));
  ShowError(Text(error));
}

void TfoNntpExplorer::SortBy(int column) {
  // The header section index is cast directly to the browser's column, so the Column enum must
  // keep the browser's column order.
  browser_.Sort(static_cast<TGroupBrowser::TColumn>(column));
  ShowOrder();
}

void TfoNntpExplorer::ShowOrder() {
  const QSignalBlocker quiet(MessageList);
  // takeChildren detaches the items without deleting them. items_ still holds them, and they are
  // re-added in the browser's order.
  MessageList->invisibleRootItem()->takeChildren();
  QList<QTreeWidgetItem*> ordered;
  for (size_t index : browser_.Order())
    if (index < items_.size()) ordered << items_[index];
  MessageList->addTopLevelItems(ordered);
}

void TfoNntpExplorer::CheckAll(bool on) {
  // The browser is updated first, then each item, with signals blocked so the handler does not set
  // every row a second time.
  browser_.CheckAll(on);
  const QSignalBlocker quiet(MessageList);
  for (QTreeWidgetItem* item : items_) item->setCheckState(kName, on ? Qt::Checked : Qt::Unchecked);
}

void TfoNntpExplorer::CheckSelected() {
  // Signals stay on here, so itemChanged records each checked row in the browser.
  for (QTreeWidgetItem* item : MessageList->selectedItems())
    item->setCheckState(kName, Qt::Checked);
}

void TfoNntpExplorer::DownloadSelected() {
  // downloading_ prevents re-entry and makes closeEvent refuse to close while the download request
  // runs.
  if (downloading_) return;
  downloading_ = true;
  actDownload->setEnabled(false);
  const int added = browser_.DownloadChecked(sucker_, group_, server_.Address);
  // Once downloads are added, every check is cleared. ShowNewsList is an optional hook, called
  // only when at least one download was added.
  CheckAll(false);
  if (added > 0 && ShowNewsList) ShowNewsList();
  actDownload->setEnabled(true);
  downloading_ = false;
}

void TfoNntpExplorer::closeEvent(QCloseEvent* event) {
  // A close during DownloadSelected is ignored. Otherwise the listing is stopped before the window
  // closes and deletes itself.
  if (downloading_) {
    event->ignore();
    return;
  }
  Stop();
  event->accept();
}
