#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassOptions.h"
#include "core/XuXml.h"
#include "ui/OptionsPage.h"
#include "ui/Prompts.h"
#include "ui/SForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TSucker;
class TOptionsEntryList;
class TOptionsRuleList;

// "Options": every setting on one page of a tree. The controls are filled from the controller
// and the list sections copied when the dialog is made; Ok writes all of it back through the
// setters, saves options.xml at once and lets the window, the schedulers and the remote server
// follow. Cancel changes nothing, except that a news server's Id, once given, stays used.
class TfoOptions : public TSFormOf<QDialog> {
 public:
  TfoOptions(TSucker& sucker, QWidget* parent);
  ~TfoOptions() override;

  // What the dialog asks the user (file choosers, texts, the detail log warning); tests answer.
  TPrompts Prompts;

  QTreeWidget* Tree;
  QLabel* Title;
  QStackedWidget* Pages;
  QPushButton *Ok, *Cancel;

  // The tree node of a joined path ("Connections - HTTP - Proxy"); null when none.
  QTreeWidgetItem* Node(const QString& path) const;
  // Selects the node of that path; false when there is none.
  bool ShowPage(const QString& path);
  // The page shown (null for a group node).
  QWidget* CurrentPage() const;

  TOptionsEntryList *HttpProxies, *FtpProxies, *NewsServers, *MailAccounts;
  TOptionsRuleList *Filters, *PopupUrls, *PopupTitles, *SpamRules, *CommandSenders;
  QTreeWidget* SoundList;
  // The remote server's switch and why it is off (the public default password).
  QCheckBox* RemoteEnable;
  QLabel* RemoteRefusal;

  // Ok: applies every page and saves.
  void Apply();

 private:
  // The tree node with its page (null for a group) under `parent` (null: a top node).
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& name, const QString& text,
                           QWidget* page);
  TOptionsPage* NewPage(const QString& name);
  void NodeChosen(QTreeWidgetItem* node);

  void BuildInterface(QTreeWidgetItem* parent);
  void BuildHistory(QTreeWidgetItem* parent);
  void BuildDownloads(QTreeWidgetItem* parent);
  void BuildSpeed(QTreeWidgetItem* parent);
  void BuildMonitor(QTreeWidgetItem* parent);
  void BuildSounds(QTreeWidgetItem* parent);
  void BuildProjects(QTreeWidgetItem* parent);
  void BuildConfirmations(QTreeWidgetItem* parent);
  void BuildAdsFiltering(QTreeWidgetItem* parent);
  void BuildConnections(QTreeWidgetItem* parent);
  void BuildRemote(QTreeWidgetItem* parent);

  QString ChooseDirectory(const QString& current);
  void ApplyLists();

  TSucker& sucker_;
  std::vector<TOptionsPage::TStore> stores_;
  // The dialog's copies of the list sections, written back on Ok.
  TXuXmlElem proxies_{"Proxies"}, newsHosts_{"NntpHosts"}, mailAccounts_{"PopAccounts"},
      sounds_{"Sounds"}, filters_{"Filters"}, popupUrls_{"PopupUrls"}, popupTitles_{"PopupTitles"},
      spamRules_{"PopSpamRules"}, commandSenders_{"PopCommandSenders"};
  QCheckBox* relaunch_ = nullptr;
};
