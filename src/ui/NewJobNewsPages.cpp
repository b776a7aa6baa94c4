// The news path of the New Job wizard.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "engine/NewsServer.h"
#include "project/ClassPNntp.h"
#include "ui/FormDownloadList.h"
#include "ui/GroupListSearch.h"
#include "ui/Named.h"
#include "ui/NewJobWizard.h"

namespace {

// Each list item carries its group's name, server id and post count in these roles, so GroupOf
// rebuilds the group from the item without parsing its caption.
constexpr int kNameRole = Qt::UserRole;
constexpr int kServerRole = Qt::UserRole + 1;
constexpr int kCountRole = Qt::UserRole + 2;

// The caption is the name with the count in brackets. For example, a group "comp.lang" with Count
// 250 shows as "comp.lang (250)".
QListWidgetItem* GroupItem(const newjob::TNewsGroup& group) {
  auto* item = new QListWidgetItem(QString::fromStdString(group.Name) + QStringLiteral(" (") +
                                   QString::number(group.Count) + QStringLiteral(")"));
  item->setData(kNameRole, QString::fromStdString(group.Name));
  item->setData(kServerRole, QString::fromStdString(group.ServerId));
  item->setData(kCountRole, group.Count);
  return item;
}

newjob::TNewsGroup GroupOf(const QListWidgetItem& item) {
  return {item.data(kNameRole).toString().toStdString(),
          item.data(kServerRole).toString().toStdString(), item.data(kCountRole).toInt()};
}

}  // namespace

// The server combo's item data is the host's index in NntpHosts, which FindGroups uses to look the
// host up. Both lists allow extended selection, so Add and Remove act on several groups at once.
QWidget* TfoNewJob::BuildNewsGroups() {
  auto* page = new QWidget(this);
  NewsServer = new QComboBox(page);
  const TXuXmlElems& hosts = sucker_.NntpHosts.Elems();
  for (int i = 0; i < hosts.Count(); ++i) {
    NewsServer->addItem(QString::fromStdString(hosts.Item(i).Props().ReadString("Address", "")), i);
  }
  NewsSearch = Named(new QComboBox(page), "cbSearch");
  // Entry 0 stands for all groups. FindGroups passes currentIndex() - 1, so 0 becomes -1 and entry
  // k + 1 stands for NewsSearches()[k].
  NewsSearch->addItem(QStringLiteral("Search within all groups"));
  for (const newjob::TNewsSearch& search : newjob::NewsSearches()) {
    NewsSearch->addItem(QString::fromStdString(search.Name));
  }
  NewsText = new QLineEdit(page);
  NewsSkipLow = Named(new QCheckBox(QStringLiteral("Filter low traffic groups (<200 posts)"), page),
                      "cbSkipLow");
  NewsSkipHigh =
      Named(new QCheckBox(QStringLiteral("Filter high traffic groups (>10000 posts)"), page),
            "cbSkipHigh");
  NewsFind = Named(new QPushButton(QStringLiteral("&Search"), page), "btSearch");
  NewsAdd = Named(new QPushButton(QStringLiteral("&Add >"), page), "btAdd");
  NewsRemove = Named(new QPushButton(QStringLiteral("< &Remove"), page), "btRemove");
  NewsFound = new QListWidget(page);
  NewsFound->setSelectionMode(QAbstractItemView::ExtendedSelection);
  NewsSelected = new QListWidget(page);
  NewsSelected->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(NewsFind, &QPushButton::clicked, this, [this] { FindGroups(); });
  connect(NewsText, &QLineEdit::returnPressed, this, [this] { FindGroups(); });
  connect(NewsAdd, &QPushButton::clicked, this, [this] { AddFoundGroups(); });
  connect(NewsFound, &QListWidget::itemDoubleClicked, this, [this] { AddFoundGroups(); });
  connect(NewsRemove, &QPushButton::clicked, this, [this] { RemoveSelectedGroups(); });
  // textEdited fires only on the user's typing, not on setText. NewsName and NewsDir are created
  // later by BuildNewsNames, but they exist before any typing can happen. A search text that
  // yields no name leaves both fields as they are.
  connect(NewsText, &QLineEdit::textEdited, this, [this](const QString& text) {
    const std::string name = newjob::NameFromSearch(text.toStdString());
    if (name.empty()) return;
    NewsName->setText(QString::fromStdString(name));
    // The directory is the download folder, then the name, then a slash.
    NewsDir->setText(QString::fromStdString(sucker_.DownloadDir() + name + "/"));
  });

  auto* grid = new QGridLayout(page);
  auto* server = Named(new QLabel(QStringLiteral("Se&rver"), page), "lbServer");
  server->setBuddy(NewsServer);
  grid->addWidget(server, 0, 0);
  grid->addWidget(NewsServer, 0, 1, 1, 2);
  grid->addWidget(NewsSearch, 1, 0);
  grid->addWidget(NewsText, 1, 1);
  grid->addWidget(NewsFind, 1, 2);
  grid->addWidget(NewsSkipLow, 2, 0, 1, 3);
  grid->addWidget(NewsSkipHigh, 3, 0, 1, 3);
  auto* lists = new QHBoxLayout;
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  moves->addWidget(NewsAdd);
  moves->addWidget(NewsRemove);
  moves->addStretch();
  lists->addWidget(NewsFound, 1);
  lists->addLayout(moves);
  lists->addWidget(NewsSelected, 1);
  grid->addLayout(lists, 4, 0, 1, 3);
  // Only the lists' row stretches, so extra height goes to the two lists.
  grid->setRowStretch(4, 1);
  return page;
}

QWidget* TfoNewJob::BuildNewsNames() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  NewsName = new QLineEdit(page);
  NewsDir = new QLineEdit(page);
  NewsPriority = PriorityBox(page);
  NamedRow(*form, "lbName", QStringLiteral("Project &name"), NewsName);
  NamedRow(*form, "lbDir", QStringLiteral("&Destination directory"), NewsDir);
  NamedRow(*form, "lbPriority", QStringLiteral("&Priority"), NewsPriority);
  NewsBinaries = Named(new QCheckBox(QStringLiteral("Extract &Binaries"), page), "cbBinaries");
  // Binaries are extracted by default; emails, links and starting over are not.
  NewsBinaries->setChecked(true);
  NewsEmails = Named(new QCheckBox(QStringLiteral("Collect &Emails"), page), "cbEmails");
  NewsLinks = Named(new QCheckBox(QStringLiteral("Extract &Links"), page), "cbLinks");
  NewsStartOver =
      Named(new QCheckBox(QStringLiteral("Start over when finished"), page), "cbStartOver");
  layout->addLayout(form);
  layout->addWidget(NewsBinaries);
  layout->addWidget(NewsEmails);
  layout->addWidget(NewsLinks);
  layout->addWidget(NewsStartOver);
  layout->addStretch();
  return page;
}

// Validates the server, builds a query from the search text, the search choice and the two traffic
// filters, and runs the group search. It also supplies a callback that opens a window-modal group
// list download for the same server.
void TfoNewJob::FindGroups() {
  const TXuXmlElems& hosts = sucker_.NntpHosts.Elems();
  const int index = NewsServer->currentData().toInt();
  // currentIndex() is negative when the combo is empty. The range test guards against data that no
  // longer matches NntpHosts.
  if (NewsServer->currentIndex() < 0 || index < 0 || index >= hosts.Count()) {
    Refuse({Msg().NewNoServer, newjob::kServerField});
    return;
  }
  const TNewsServer server = TNewsServer::FromElem(hosts.Item(index));
  const TGroupQuery query =
      newjob::NewsQuery(NewsText->text().toStdString(), NewsSearch->currentIndex() - 1,
                        NewsSkipLow->isChecked(), NewsSkipHigh->isChecked());
  // With no words, or an empty first word, nothing is searched; a beep and the focus point the
  // user to the text box.
  if (query.Words.empty() || query.Words.front().empty()) {
    QApplication::beep();
    NewsText->setFocus();
    return;
  }
  const auto download = [this, server] {
    auto* window = new TfoDownloadList(sucker_, server, true, this);
    window->Prompts = Prompts;
    window->setWindowModality(Qt::WindowModal);
    window->Start();
  };
  const std::optional<TGroupSearchResult> found =
      TGroupListSearch::Run(this, sucker_, server, query, Prompts, download);
  // When the search yields no result, the found list keeps its previous contents; otherwise it is
  // replaced.
  if (!found) return;
  NewsFound->clear();
  for (const TGroupListRecord& record : found->Groups) {
    // Every found group is tagged with the id of the server it was searched on.
    NewsFound->addItem(GroupItem({record.Name, server.Id, record.Count}));
  }
}

// Gathers the selected found groups and merges them through AddGroups into a copy of the chosen
// list. Entries from the old size onward are then appended to NewsSelected as the new ones, so
// items already shown are not added twice.
void TfoNewJob::AddFoundGroups() {
  std::vector<newjob::TNewsGroup> chosen;
  for (int i = 0; i < NewsFound->count(); ++i) {
    if (NewsFound->item(i)->isSelected()) chosen.push_back(GroupOf(*NewsFound->item(i)));
  }
  std::vector<newjob::TNewsGroup> selected = SelectedGroups();
  const size_t before = selected.size();
  newjob::AddGroups(selected, chosen);
  for (size_t i = before; i < selected.size(); ++i) NewsSelected->addItem(GroupItem(selected[i]));
}

void TfoNewJob::RemoveSelectedGroups() {
  // selectedItems() returns a list by value, so deleting items while looping is sound. Deleting a
  // QListWidgetItem removes it from its list.
  for (QListWidgetItem* item : NewsSelected->selectedItems()) delete item;
}

// The NewsSelected widget is the only store of chosen groups; every read rebuilds them from the
// item roles.
std::vector<newjob::TNewsGroup> TfoNewJob::SelectedGroups() const {
  std::vector<newjob::TNewsGroup> groups;
  for (int i = 0; i < NewsSelected->count(); ++i) groups.push_back(GroupOf(*NewsSelected->item(i)));
  return groups;
}

newjob::TNewsAnswers TfoNewJob::NewsAnswers() const {
  newjob::TNewsAnswers answers;
  answers.Name = Trim(NewsName->text().toStdString());
  answers.SavePath = Trim(NewsDir->text().toStdString());
  answers.Priority = NewsPriority->currentData().toInt();
  answers.Limits = NewsLimits.Read();
  answers.Groups = SelectedGroups();
  answers.Binaries = NewsBinaries->isChecked();
  answers.Emails = NewsEmails->isChecked();
  answers.Links = NewsLinks->isChecked();
  answers.StartOver = NewsStartOver->isChecked();
  return answers;
}

// Maps a problem's field to the widget to focus. A group problem focuses the search text, and a
// retrieve problem focuses the Binaries box. An unknown field gives null, and then nothing is
// focused.
QWidget* TfoNewJob::NewsField(const std::string& field) const {
  if (field == newjob::kServerField) return NewsServer;
  if (field == newjob::kGroupsField) return NewsText;
  if (field == newjob::kRetrieveField) return NewsBinaries;
  if (field == newjob::kNameField) return NewsName;
  if (field == newjob::kDirField) return NewsDir;
  return nullptr;
}

// Proposes the directory plus the name plus ".mpf" as the project file. For example, directory
// "/dl/news" with name "x" gives "/dl/news/x.mpf", and an empty directory gives just "x.mpf". A
// cancelled save dialog, or an exception from building or adding the project, keeps the wizard
// open.
void TfoNewJob::FinishNews() {
  QString dir = NewsDir->text().trimmed();
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  const QString file = ChooseProjectFile(dir + NewsName->text().trimmed() + QStringLiteral(".mpf"));
  if (file.isEmpty()) return;
  const std::string path = file.toStdString();
  try {
    newjob::AddProject(newjob::MakeNewsProject(NewsAnswers(), sucker_.NextId()), path,
                       [&path] { newjob::DeleteStaleSpool(path); });
  } catch (const std::exception& e) {
    QApplication::beep();
    Warn(QString::fromStdString(e.what()));
    return;
  }
  // The wizard closes only after the project was added without an exception.
  accept();
}
