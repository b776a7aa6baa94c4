/*
 * Builds the Options dialog: a tree on the left whose nodes each carry the index of a page in a
 * stacked widget on the right, with page 0 an empty widget shown for group nodes. The constructor
 * copies the controller's list sections into the dialog's own elements, lets the Build methods
 * fill the tree and pages, and selects the first node. NewPage hands each page the live options
 * and stores_, and Apply later runs every entry of stores_ inside ChangeOptions. Ok applies and
 * saves before accepting, while Cancel only rejects, so the copies are simply dropped.
 */
#include "ui/FormOptions.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ClassSucker.h"
#include "ui/OptionsEntryList.h"

namespace {

// Node data role holding the node's index in Pages; 0 means the empty group page added first in
// the constructor.
constexpr int kPageRole = Qt::UserRole;

// Joins a node's text with every ancestor's, root first: "Proxy" under "HTTP" under "Connections"
// gives "Connections - HTTP - Proxy". Node compares paths in this same form.
QString JoinedPath(const QTreeWidgetItem* node) {
  QStringList parts;
  for (; node; node = node->parent()) parts.prepend(node->text(0));
  return parts.join(QStringLiteral(" - "));
}

// What the mail thread writes back into an account (the last command carried out and the ids
// done) while the dialog is open: the dialog edits neither, so the live ones are kept.
void KeepCheckedMail(TXuXmlElem& accounts, const TXuXmlElem& live) {
  // Accounts are matched on both Host and User. The first live account that matches wins, and the
  // loop breaks there; an account with no live match keeps what the dialog copied.
  for (int i = 0; i < accounts.Elems().Count(); ++i) {
    TXuXmlElem& account = accounts.Elems().Item(i);
    TXuXmlProps& props = account.Props();
    for (int j = 0; j < live.Elems().Count(); ++j) {
      const TXuXmlElem& was = live.Elems().Item(j);
      if (was.Props().ReadString("Host", "") != props.ReadString("Host", "") ||
          was.Props().ReadString("User", "") != props.ReadString("User", ""))
        continue;
      // Last is taken only when the live account has it; otherwise the copy's value stays.
      if (const TXuXmlProp* last = was.Props().Find("Last"))
        SetAttribute(props, "Last", last->Value);
      // The children (the ids done) are replaced wholesale: each live child is added by name, then
      // assigned from the live element.
      account.Elems().Clear();
      for (int k = 0; k < was.Elems().Count(); ++k) {
        account.Elems().Add(was.Elems().Item(k).Name).Assign(&was.Elems().Item(k));
      }
      break;
    }
  }
}

}  // namespace

TfoOptions::TfoOptions(TSucker& sucker, QWidget* parent)
    : TSFormOf("TfoOptions", QStringLiteral("foOptions"), parent), sucker_(sucker) {
  setWindowTitle(QStringLiteral("Options"));
  Prompts = TPrompts::Dialogs(this);
  // Every list section is copied so edits stay in the dialog until Ok; Cancel leaves the live
  // sections untouched.
  for (auto [copy, live] : {std::pair{&proxies_, &sucker.Proxies},
                            {&newsHosts_, &sucker.NntpHosts},
                            {&mailAccounts_, &sucker.PopAccounts},
                            {&sounds_, &sucker.Sounds},
                            {&filters_, &sucker.Filters},
                            {&popupUrls_, &sucker.PopupUrls},
                            {&popupTitles_, &sucker.PopupTitles},
                            {&spamRules_, &sucker.PopSpamRules},
                            {&commandSenders_, &sucker.PopCommandSenders}}) {
    copy->Assign(live);
  }
  // Makes sure both proxy kinds exist with a Current attribute, since ApplyLists dereferences
  // Find("Http") and Find("Ftp") without a null check.
  for (const char* kind : {"Http", "Ftp"}) {
    if (!proxies_.Elems().Find(kind)) proxies_.Elems().Add(kind).Props().Add("Current", "");
  }

  Tree = new QTreeWidget(this);
  Tree->setObjectName(QStringLiteral("tvOptions"));
  Tree->setHeaderHidden(true);
  Title = new QLabel(this);
  Title->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = Title->font();
  bold.setBold(true);
  Title->setFont(bold);
  Pages = new QStackedWidget(this);
  Pages->addWidget(new QWidget(Pages));  // what a group node shows
  Ok = new QPushButton(QStringLiteral("&Ok"), this);
  Ok->setObjectName(QStringLiteral("btnOk"));
  Ok->setDefault(true);
  Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  Cancel->setObjectName(QStringLiteral("btnCancel"));

  BuildInterface(nullptr);
  BuildHistory(nullptr);
  BuildDownloads(nullptr);
  BuildSpeed(nullptr);
  BuildMonitor(nullptr);
  BuildSounds(nullptr);
  BuildProjects(nullptr);
  BuildConfirmations(nullptr);
  BuildAdsFiltering(nullptr);
  BuildConnections(nullptr);
  BuildRemote(nullptr);
  // Every section is expanded, so every page can be reached in the tree without opening groups.
  Tree->expandAll();

  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(Title);
  rightLayout->addWidget(Pages, 1);
  auto* split = new QSplitter(this);
  split->addWidget(Tree);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  split->setSizes({180, 520});
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
  resize(760, 520);

  connect(Tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { NodeChosen(node); });
  // Apply runs before accept, so the options are written and saved before the dialog reports
  // Accepted.
  connect(Ok, &QPushButton::clicked, this, [this] {
    Apply();
    accept();
  });
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  TranslateForm();
  Tree->setCurrentItem(Tree->topLevelItem(0));
  // Called directly as well, so the title and page are set even if selecting the first node emits
  // no change.
  NodeChosen(Tree->currentItem());
  // The pages are reached from the keyboard at once.
  Tree->setFocus();
}

TfoOptions::~TfoOptions() = default;

QTreeWidgetItem* TfoOptions::AddNode(QTreeWidgetItem* parent, const QString& name,
                                     const QString& text, QWidget* page) {
  // With no parent, the node becomes a top-level item of Tree.
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
  node->setText(0, text);
  // A null page stores 0, the group placeholder; the name is kept in the next role.
  node->setData(0, kPageRole, page ? Pages->indexOf(page) : 0);
  node->setData(0, Qt::UserRole + 1, name);
  return node;
}

TOptionsPage* TfoOptions::NewPage(const QString& name) {
  auto* page = new TOptionsPage(name, sucker_.Options, stores_, Pages);
  Pages->addWidget(page);
  return page;
}

void TfoOptions::NodeChosen(QTreeWidgetItem* node) {
  if (!node) return;
  // A group shows its first page: an empty page looks broken.
  while (node->data(0, kPageRole).toInt() == 0 && node->childCount() > 0) node = node->child(0);
  // The title is the path of the node actually shown, after any descent into the first children.
  Title->setText(JoinedPath(node));
  Pages->setCurrentIndex(node->data(0, kPageRole).toInt());
}

// Walks every item in tree order and builds each path. The first match is returned, so of two
// nodes with the same path the earlier one wins.
QTreeWidgetItem* TfoOptions::Node(const QString& path) const {
  for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
    if (JoinedPath(*it) == path) return *it;
  }
  return nullptr;
}

bool TfoOptions::ShowPage(const QString& path) {
  QTreeWidgetItem* node = Node(path);
  // setCurrentItem fires currentItemChanged, which runs NodeChosen to switch the title and page.
  if (node) Tree->setCurrentItem(node);
  return node != nullptr;
}

QWidget* TfoOptions::CurrentPage() const {
  // Index 0 is the group placeholder, which is reported as null.
  return Pages->currentIndex() == 0 ? nullptr : Pages->currentWidget();
}

QString TfoOptions::ChooseDirectory(const QString& current) {
  return QFileDialog::getExistingDirectory(this, QString(), current);
}

void TfoOptions::ApplyLists() {
  // The selected proxy keys are stored as Current before the copy replaces the live Proxies.
  SetAttribute(proxies_.Elems().Find("Http")->Props(), "Current", HttpProxies->CurrentKey());
  SetAttribute(proxies_.Elems().Find("Ftp")->Props(), "Current", FtpProxies->CurrentKey());
  sucker_.Proxies.Assign(&proxies_);
  // Ids handed out meanwhile stay used.
  const int64_t maxId = std::max(sucker_.NntpHosts.Props().ReadInt64("MaxId", 0),
                                 newsHosts_.Props().ReadInt64("MaxId", 0));
  // Assign overwrites MaxId with the copy's value, so the larger one is written back: live 7 and
  // copy 5 give 7.
  sucker_.NntpHosts.Assign(&newsHosts_);
  SetAttribute(sucker_.NntpHosts.Props(), "MaxId", std::to_string(maxId));
  // A command mail carried out while the dialog was open must not run again.
  KeepCheckedMail(mailAccounts_, sucker_.PopAccounts);
  sucker_.PopAccounts.Assign(&mailAccounts_);
  // Each sound row holds its event name in UserRole and its file in column 1.
  for (int i = 0; i < SoundList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = SoundList->topLevelItem(i);
    const std::string event = row->data(0, Qt::UserRole).toString().toStdString();
    const std::string file = row->text(1).toStdString();
    TXuXmlElem* elem = sounds_.Elems().Find(event);
    // A row with no element and no file adds nothing. An existing element whose file was cleared
    // keeps an empty value rather than being removed.
    if (!elem && file.empty()) continue;
    if (!elem) elem = &sounds_.Elems().Add(event);
    elem->Value = file;
  }
  sucker_.Sounds.Assign(&sounds_);
  sucker_.Filters.Assign(&filters_);
  sucker_.PopupUrls.Assign(&popupUrls_);
  sucker_.PopupTitles.Assign(&popupTitles_);
  sucker_.PopSpamRules.Assign(&spamRules_);
  sucker_.PopCommandSenders.Assign(&commandSenders_);
}

void TfoOptions::Apply() {
  // The lists go first, then the relaunch switch, then every page store inside one ChangeOptions
  // call, and SaveNow writes the result at once.
  ApplyLists();
  sucker_.SetRelaunch(relaunch_->isChecked());
  // The setters follow the change: schedulers, download directory, history limit, watchers,
  // browser registration, the window and the remote server.
  sucker_.ChangeOptions([this](TSOptions& options) {
    for (const TOptionsPage::TStore& store : stores_) store(options);
  });
  sucker_.SaveNow();
}
