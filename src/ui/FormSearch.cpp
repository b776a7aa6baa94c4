/*
 * A search window that queries a chosen search service page by page on a worker through
 * TRemoteCall, lists the links each page yields, and queues the selected rows as downloads. The
 * type and service combos come from the loaded search engine list, and the limit combo picks an
 * entry of kLimits. The worker shares the aborted_ flag and the HTTP client with the window: Abort
 * sets the flag and disconnects the client. Each page's links go through post to a function that
 * counts the page and adds rows, and Finish reports the outcome. The window deletes itself once
 * closed.
 */
#include "ui/FormSearch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "engine/ClassUtils.h"
#include "net/HttpClient.h"
#include "platform/MorvexHome.h"
#include "project/HtmlParser.h"
#include "ui/Named.h"
#include "ui/PageFetch.h"
#include "ui/SearchResults.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// The column holding the full URL, which DownloadSelected reads back.
constexpr int kUrlColumn = 2;

}  // namespace

TfoSearch::TfoSearch(TSucker& sucker, std::vector<TSearchType> types, QWidget* owner)
    : TSFormOf("TfoSearch", QStringLiteral("foSearch"), owner, Qt::Window),
      sucker_(sucker),
      types_(TSearchEngines::EveryType(std::move(types))),
      client_(std::make_shared<THttpClient>()),
      call_(sucker) {
  // The window frees itself once closed; closeEvent aborts any running search first.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Search"));

  SearchText = new QLineEdit(this);
  SearchText->setObjectName(QStringLiteral("edSearch"));
  AsBox = new QComboBox(this);
  AsBox->setObjectName(QStringLiteral("cbAs"));
  for (const TSearchType& type : types_) AsBox->addItem(Text(type.Name));
  OnBox = new QComboBox(this);
  OnBox->setObjectName(QStringLiteral("cbOn"));
  LimitBox = new QComboBox(this);
  LimitBox->setObjectName(QStringLiteral("cbLimit"));
  // These four entries index kLimits in Search, so their order must match it.
  LimitBox->addItems({QStringLiteral("20 Files"), QStringLiteral("200 Files"),
                      QStringLiteral("500 Files"), Text(Msg().SearchAll)});
  SearchButton = Named(new QPushButton(QStringLiteral("&Search"), this), "btSearch");
  AbortButton = Named(new QPushButton(QStringLiteral("&Abort"), this), "btAbort");
  AbortButton->setEnabled(false);
  DownloadButton = Named(new QPushButton(QStringLiteral("&Download Selected"), this), "btDownload");
  DownloadButton->setEnabled(false);

  auto* query = new QHBoxLayout;
  query->addWidget(Named(new QLabel(QStringLiteral("Search for"), this), "lbSearch"));
  query->addWidget(SearchText, 1);
  query->addWidget(SearchButton);
  query->addWidget(AbortButton);
  auto* choices = new QHBoxLayout;
  choices->addWidget(Named(new QLabel(QStringLiteral("as"), this), "lbAs"));
  choices->addWidget(AsBox);
  choices->addWidget(Named(new QLabel(QStringLiteral("on"), this), "lbOn"));
  choices->addWidget(OnBox, 1);
  choices->addWidget(Named(new QLabel(QStringLiteral("Limit"), this), "lbLimit"));
  choices->addWidget(LimitBox);

  Results = new QTreeWidget(this);
  Results->setObjectName(QStringLiteral("lvResults"));
  Results->setHeaderLabels(
      {QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("URL")});
  Results->setRootIsDecorated(false);
  Results->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Status = Named(new QLabel(this), "lbStatus");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Status, 1);
  bottom->addWidget(DownloadButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(query);
  layout->addLayout(choices);
  layout->addWidget(Results);
  layout->addLayout(bottom);
  resize(700, 460);
  // Called by hand because the signal is connected later; this fills OnBox for the initial type.
  ShowServices();
  TranslateForm();

  connect(AsBox, &QComboBox::currentIndexChanged, this, &TfoSearch::ShowServices);
  connect(SearchButton, &QPushButton::clicked, this, &TfoSearch::Search);
  connect(SearchText, &QLineEdit::returnPressed, this, &TfoSearch::Search);
  connect(AbortButton, &QPushButton::clicked, this, &TfoSearch::Abort);
  connect(DownloadButton, &QPushButton::clicked, this, &TfoSearch::DownloadSelected);
  connect(Results, &QTreeWidget::itemSelectionChanged, this,
          [this] { DownloadButton->setEnabled(!Results->selectedItems().isEmpty()); });
  // A double-click downloads just that row, dropping any other selection.
  connect(Results, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    Results->clearSelection();
    item->setSelected(true);
    DownloadSelected();
  });
}

// A load failure still opens the window, with no types, and shows the error in the status line
// after the file name.
TfoSearch* TfoSearch::Open(TSucker& sucker, QWidget* owner) {
  std::vector<TSearchType> types;
  std::string problem;
  try {
    types = TSearchEngines::Load(sucker.Home(), platform::MorvexHome::ResourcesDir());
  } catch (const std::exception& e) {
    problem = e.what();
  }
  auto* window = new TfoSearch(sucker, std::move(types), owner);
  if (!problem.empty()) {
    window->Status->setText(Text(TSearchEngines::kFileName) + QStringLiteral(": ") + Text(problem));
  }
  return window;
}

TfoSearch::~TfoSearch() {
  // The worker must not outlive the client it uses: cut it loose before the members go.
  call_.Drop();
  // Ends any request still waiting on the client.
  client_->Disconnect();
}

void TfoSearch::ShowServices() {
  OnBox->clear();
  const int type = AsBox->currentIndex();
  // An out-of-range index, such as -1 when AsBox is empty, leaves OnBox empty and returns before
  // the buttons are touched.
  if (type < 0 || type >= static_cast<int>(types_.size())) return;
  for (const TSearchService& service : types_[type].Services) OnBox->addItem(Text(service.Name));
  OnBox->setCurrentIndex(0);
  // Search stays off while a call runs and when the type has no service.
  SearchButton->setEnabled(OnBox->count() > 0 && !call_.Busy());
  // Said again when the type changes, so that an empty choice is never unexplained.
  if (OnBox->count() == 0) {
    Status->setText(QStringLiteral("No search service of this type has a host in ") +
                    Text(TSearchEngines::kFileName));
  } else if (Results->topLevelItemCount() == 0 && !call_.Busy()) {
    Status->clear();
  }
}

void TfoSearch::Search() {
  const std::string text = Trim(SearchText->text().toStdString());
  const int type = AsBox->currentIndex();
  const int service = OnBox->currentIndex();
  // Empty text, a running call, or no type or service beeps and refocuses instead of starting.
  if (text.empty() || call_.Busy() || type < 0 || service < 0) {
    SearchText->setFocus();
    QApplication::beep();
    return;
  }
  AbortButton->setEnabled(true);
  SearchButton->setEnabled(false);
  Results->clear();
  fileTypes_.Clear();
  pages_ = 0;
  Status->setText(QStringLiteral("Searching..."));

  auto results = std::make_shared<TSearchResults>(types_[type].Services[service], text,
                                                  kLimits[LimitBox->currentIndex()]);
  // Each search gets a fresh flag and client; the lambda holds its own copies, so a previous
  // worker keeps the ones it started with.
  aborted_ = std::make_shared<std::atomic<bool>>(false);
  client_ = std::make_shared<THttpClient>();
  client_->ReadTimeout = static_cast<int>(sucker_.Options.HttpTimeOut);
  TSUtils::ApplyDefaultHttpProxy(client_->Proxy, sucker_.Proxies);
  client_->UserAgent = sucker_.Options.UserAgent;
  call_.Run(
      [this, client = client_, results, aborted = aborted_](const TRemoteCall::TPost& post) {
        bool more = true;
        // Stops when the service reports no more pages, after kMaxPages pages, on abort, or once
        // the limit is reached.
        for (int page = 0; more && page < kMaxPages && !*aborted && !results->LimitReached();
             ++page) {
          std::string finalUrl;
          const std::string body = TPageFetch::Get(*client, results->NextPageUrl(), finalUrl);
          THtmlParser parser;
          parser.Parse(body);
          const std::vector<std::string> added = results->AddPage(parser.Links(false), more);
          // The urls are captured by value, and pages_ is counted only on the posted side.
          post([this, added] {
            ++pages_;
            AddRows(added);
          });
          // A page that adds no links ends the search even if more was reported.
          if (added.empty()) break;
        }
      },
      [this](const std::string& error) { Finish(error); });
}

void TfoSearch::AddRows(const std::vector<std::string>& urls) {
  // Updates are held off during the insert so the tree repaints once per page.
  Results->setUpdatesEnabled(false);
  for (const std::string& url : urls) {
    const std::string name = TSUtils::UrlFileName(url);
    auto* row = new QTreeWidgetItem(Results);
    row->setText(0, Text(name));
    row->setIcon(0, fileTypes_.Icon(name));
    row->setText(1, fileTypes_.TypeName(name));
    row->setText(kUrlColumn, Text(url));
  }
  Results->setUpdatesEnabled(true);
}

void TfoSearch::Finish(const std::string& error) {
  AbortButton->setEnabled(false);
  SearchButton->setEnabled(OnBox->count() > 0);
  // An error after an abort is not reported as a failure, because the abort itself cuts the
  // connection; the count message is shown instead.
  if (!error.empty() && !*aborted_) {
    Status->setText(Text(ReplaceVar(Msg().SearchFailed, "%reason%", error)));
    return;
  }
  // 0 rows show SearchNone, 1 shows SearchOne, and 37 shows SearchMore formatted with 37.
  const int count = Results->topLevelItemCount();
  if (count == 0) {
    Status->setText(Text(Msg().SearchNone));
  } else if (count == 1) {
    Status->setText(Text(Msg().SearchOne));
  } else {
    Status->setText(Text(FormatD(Msg().SearchMore, count)));
  }
}

void TfoSearch::Abort() {
  // Checking Busy first also means aborted_ is only touched once a Search has created it.
  if (!call_.Busy()) return;
  *aborted_ = true;
  client_->Disconnect();
}

void TfoSearch::DownloadSelected() {
  int added = 0;
  for (int i = 0; i < Results->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = Results->topLevelItem(i);
    // A row counts only when selected and accepted by AddDownload; the schedulers are kicked once,
    // and only if at least one row was added.
    if (row->isSelected() && sucker_.AddDownload(row->text(kUrlColumn).toStdString())) ++added;
  }
  if (added > 0) sucker_.KickSchedulers();
}

void TfoSearch::closeEvent(QCloseEvent* event) {
  // The window always closes; a running search is aborted first.
  Abort();
  event->accept();
}
