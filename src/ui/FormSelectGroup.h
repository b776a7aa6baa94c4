#pragma once

#include <QDialog>
#include <QPointer>

#include <optional>
#include <string>

#include "engine/NewsServer.h"
#include "ui/FormDownloadList.h"
#include "ui/Prompts.h"
#include "ui/SForm.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TSucker;

// A news server entry and one of its groups, as the user chose them.
struct TChosenGroup {
  TNewsServer Server;
  std::string Group;
};

// "Select Newsgroup": a server of the option NntpHosts and a group found in its group list. The
// group field is also the search text: Enter there searches; elsewhere Enter confirms once a
// server and a group are given. "Refresh List" and "Get new groups" download the list.
class TfoSelectGroup : public TSFormOf<QDialog> {
 public:
  // `server` preselects the entry of that Address, `group` fills the group field.
  TfoSelectGroup(TSucker& sucker, QWidget* parent = nullptr, const std::string& server = {},
                 const std::string& group = {});
  ~TfoSelectGroup() override;

  // Asks with the dialog; nothing when cancelled. `prompts` answers its questions.
  static std::optional<TChosenGroup> Choose(TSucker& sucker, QWidget* parent,
                                            const TPrompts& prompts, const std::string& server = {},
                                            const std::string& group = {});

  // The chosen entry (read from the options now); nothing without entries.
  std::optional<TNewsServer> Server() const;
  std::string Group() const;
  // Both given: what confirming returns.
  std::optional<TChosenGroup> Chosen() const;

  // The commands.
  void Search();
  void DownloadList(bool full);
  // The download window while one runs (tests follow it).
  TfoDownloadList* Downloading() const { return downloading_; }

  // The questions and messages; tests answer instead.
  TPrompts Prompts;

  QComboBox* ServerBox;
  QLineEdit* GroupEdit;
  QPushButton *SearchButton, *RefreshButton, *NewGroupsButton, *OkButton, *CancelButton;
  QTreeWidget* Results;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Confirm();

  TSucker& sucker_;
  QPointer<TfoDownloadList> downloading_;
};
