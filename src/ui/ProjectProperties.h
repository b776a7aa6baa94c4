#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "core/ProjectEndBox.h"
#include "ui/LimitsPage.h"
#include "ui/SForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TSProject;
class TSucker;

// "Project Properties": name, files, size, save path and start address; the start point's
// depth limits and mask, the limits, login and extension lists to change; the history, queue,
// e-mail addresses and links (a news project's news links), each searchable by a text in the
// URL, whatever its letter case, and shown up to kMaxRows newest matches. The e-mails and links are
// exported complete or only those holding the search text. What it shows is taken when it opens; Ok
// writes the changes into the project, if still open, and saves it; Cancel writes nothing.
class TfoProjectProperties : public TSFormOf<QDialog> {
 public:
  static constexpr int kMaxRows = 500;

  TfoProjectProperties(TSProject& project, QWidget* parent);

  // The message of a refused change; a warning box unless a test answers.
  std::function<void(const QString& text)> Warn;
  // The file an export goes to, empty when cancelled; Qt's save dialog unless a test answers.
  TAskFile AskFile;
  // Checks and writes the changes; false, with a warning, when the mask does not compile.
  bool Confirm();

  // The edits. The depth limits show -1 as "no limit"; a kind's start point without one of
  // them leaves it hidden.
  QSpinBox *Level, *LevelIn, *LevelOut;
  QLineEdit *Mask, *Login, *Password, *Accept, *Deny;
  QCheckBox* Expert;
  TLimitsPage Limits;

  // One searchable list: its rows (URL and state text), newest last. The e-mail and link
  // lists have export buttons; a list the project does not collect has no widgets.
  struct TPage {
    std::vector<std::pair<std::string, std::string>> Rows;
    QLineEdit* Search = nullptr;
    QTreeWidget* List = nullptr;
    QLabel* Note = nullptr;
    QPushButton* ExportAll = nullptr;
    QPushButton* ExportSelection = nullptr;
  };
  const TPage& History() const { return history_; }
  const TPage& Queue() const { return queue_; }
  const TPage& Emails() const { return emails_; }
  const TPage& Links() const { return links_; }
  // Shows the rows of `page` whose URL holds its search text.
  static void Filter(TPage& page);

 private:
  enum class TList { Emails, Links };

  QWidget* BuildPage(TPage& page, const QString& name, const QString& stateTitle);
  QWidget* BuildExportPage(TPage& page, TList list, const QString& name, const QString& stateTitle);
  // Asks for a file and writes the list into it, complete or only the rows holding the search.
  void Export(TList list, bool selection);
  QWidget* BuildSettings(const TSProject& project);

  TSucker& sucker_;
  const int projectId_;

  TPage history_;
  TPage queue_;
  TPage emails_;
  TPage links_;
};
