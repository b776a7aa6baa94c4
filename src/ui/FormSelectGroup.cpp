/*
 * Builds the "Select Newsgroup" dialog and runs its commands. The server box lists each NntpHosts
 * entry by Address, with the entry's index as item data, and Server() turns the current index back
 * into a TNewsServer each time it is asked. Search hands the group field's text to
 * TGroupListSearch and fills the list with the matching groups. Picking a row copies its name into
 * the group field, which Confirm and Chosen read. DownloadList opens one TfoDownloadList at a time
 * and tracks it through downloading_, and Choose runs the dialog modally and reads Chosen() once
 * it was accepted.
 */
#include "ui/FormSelectGroup.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "ui/FormDownloadList.h"
#include "ui/GroupListSearch.h"

namespace {

// Every button of the dialog is made here, so all of them share the default-button setting below.
QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Enter is the dialog's to judge, not the focused button's.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TfoSelectGroup::TfoSelectGroup(TSucker& sucker, QWidget* parent, const std::string& server,
                               const std::string& group)
    : TSForm("TfoSelectGroup", QStringLiteral("foSelectGroup"), parent), sucker_(sucker) {
  setWindowTitle(QStringLiteral("Select Newsgroup"));
  Prompts = TPrompts::Dialogs(this);
  ServerBox = new QComboBox(this);
  ServerBox->setObjectName(QStringLiteral("cbServer"));
  const TXuXmlElems& hosts = sucker_.NntpHosts.Elems();
  for (int i = 0; i < hosts.Count(); ++i) {
    const std::string address = hosts.Item(i).Props().ReadString("Address", "");
    // The entry's index in NntpHosts is stored as item data, and Server() reads that back rather
    // than the row. With two entries of the same Address, the later one ends up selected.
    ServerBox->addItem(QString::fromStdString(address), i);
    if (!server.empty() && address == server) ServerBox->setCurrentIndex(i);
  }
  // The group text is shown as given; Group() trims it only when it is read.
  GroupEdit = new QLineEdit(QString::fromStdString(group), this);
  GroupEdit->setObjectName(QStringLiteral("edGroup"));
  SearchButton = Button(QStringLiteral("&Search"), "btSearch", this);
  RefreshButton = Button(QStringLiteral("Refresh List"), "btRefresh", this);
  NewGroupsButton = Button(QStringLiteral("Get new groups"), "btNewGroups", this);
  OkButton = Button(QStringLiteral("OK"), "btOk", this);
  CancelButton = Button(QStringLiteral("Cancel"), "btCancel", this);
  Results = new QTreeWidget(this);
  Results->setObjectName(QStringLiteral("lvGroups"));
  Results->setRootIsDecorated(false);
  Results->setHeaderLabels({QStringLiteral("Group"), QStringLiteral("Articles")});
  Results->header()->setSectionResizeMode(0, QHeaderView::Stretch);

  // The button and Enter in the group field both search; keyPressEvent relies on the field's Enter
  // having searched already.
  connect(SearchButton, &QPushButton::clicked, this, [this] { Search(); });
  connect(GroupEdit, &QLineEdit::returnPressed, this, [this] { Search(); });
  // Refresh List passes full as true and Get new groups passes false.
  connect(RefreshButton, &QPushButton::clicked, this, [this] { DownloadList(true); });
  connect(NewGroupsButton, &QPushButton::clicked, this, [this] { DownloadList(false); });
  connect(OkButton, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // item is null when the list is cleared or loses its current row; the field then keeps what was
  // typed.
  connect(Results, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) GroupEdit->setText(item->text(0));
  });
  // A double-click takes the row's group and confirms in one step; Confirm still beeps without a
  // server.
  connect(Results, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    GroupEdit->setText(item->text(0));
    Confirm();
  });

  auto* serverLabel = new QLabel(QStringLiteral("Se&rver"), this);
  serverLabel->setObjectName(QStringLiteral("lbServer"));
  serverLabel->setBuddy(ServerBox);
  auto* groupLabel = new QLabel(QStringLiteral("&Group"), this);
  groupLabel->setObjectName(QStringLiteral("lbGroup"));
  groupLabel->setBuddy(GroupEdit);
  auto* form = new QFormLayout;
  form->addRow(serverLabel, ServerBox);
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(GroupEdit, 1);
  searchRow->addWidget(SearchButton);
  form->addRow(groupLabel, searchRow);
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(RefreshButton);
  listButtons->addWidget(NewGroupsButton);
  listButtons->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Results, 1);
  layout->addLayout(listButtons);
  layout->addLayout(buttons);
  resize(480, 420);
  GroupEdit->setFocus();
  TranslateForm();
}

TfoSelectGroup::~TfoSelectGroup() = default;

std::optional<TChosenGroup> TfoSelectGroup::Choose(TSucker& sucker, QWidget* parent,
                                                   const TPrompts& prompts,
                                                   const std::string& server,
                                                   const std::string& group) {
  // The dialog lives on the stack, so Chosen() below reads its widgets after exec returns and
  // before they are destroyed.
  TfoSelectGroup dialog(sucker, parent, server, group);
  // The caller's prompts replace the ones the constructor set, so the questions asked while
  // searching and downloading go through them.
  dialog.Prompts = prompts;
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

std::optional<TNewsServer> TfoSelectGroup::Server() const {
  const TXuXmlElems& hosts = sucker_.NntpHosts.Elems();
  // An empty box has currentIndex -1 and its currentData reads as 0, hence both checks. The count
  // is taken now because the option may have changed since the box was filled.
  const int index = ServerBox->currentData().toInt();
  if (ServerBox->currentIndex() < 0 || index < 0 || index >= hosts.Count()) return std::nullopt;
  return TNewsServer::FromElem(hosts.Item(index));
}

std::string TfoSelectGroup::Group() const {
  return Trim(GroupEdit->text().toStdString());
}

std::optional<TChosenGroup> TfoSelectGroup::Chosen() const {
  const std::optional<TNewsServer> server = Server();
  // Group() is trimmed, so a field of only spaces counts as empty and nothing is chosen.
  if (!server || Group().empty()) return std::nullopt;
  return TChosenGroup{*server, Group()};
}

void TfoSelectGroup::Search() {
  const std::optional<TNewsServer> server = Server();
  if (!server || Group().empty()) {
    QApplication::beep();
    return;
  }
  TGroupQuery query;
  // The whole trimmed field is one search word.
  query.Words = {Group()};
  const std::optional<TGroupSearchResult> found =
      TGroupListSearch::Run(this, sucker_, *server, query, Prompts, [this] { DownloadList(true); });
  // When there was no list or it could not be read, the previous results stay.
  if (!found) return;
  Results->clear();
  QList<QTreeWidgetItem*> rows;
  // Rows are collected first and added in one call.
  rows.reserve(static_cast<qsizetype>(found->Groups.size()));
  for (const TGroupListRecord& group : found->Groups) {
    auto* row =
        new QTreeWidgetItem({QString::fromStdString(group.Name), QString::number(group.Count)});
    // Each row keeps the Id of the server it was searched on.
    row->setData(0, Qt::UserRole, QString::fromStdString(server->Id));
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    rows.append(row);
  }
  Results->addTopLevelItems(rows);
}

void TfoSelectGroup::DownloadList(bool full) {
  const std::optional<TNewsServer> server = Server();
  // downloading_ is a QPointer, so it turns null once the download window is destroyed; until
  // then, a second request only beeps.
  if (!server || downloading_) {
    QApplication::beep();
    return;
  }
  auto* window = new TfoDownloadList(sucker_, *server, full, this);
  window->Prompts = Prompts;
  // Window-modal blocks this dialog during the download. Start comes last, after the prompts and
  // the pointer are set.
  window->setWindowModality(Qt::WindowModal);
  downloading_ = window;
  window->Start();
}

void TfoSelectGroup::Confirm() {
  if (!Chosen()) {
    QApplication::beep();
    return;
  }
  accept();
}

void TfoSelectGroup::keyPressEvent(QKeyEvent* event) {
  // Return and keypad Enter are both handled here; every other key goes to the base form.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    TSForm::keyPressEvent(event);
    return;
  }
  // The group field's Enter searched already.
  if (focusWidget() != GroupEdit) Confirm();
  // The event is marked handled so it does not propagate to the parent widget.
  event->accept();
}
