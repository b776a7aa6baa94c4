#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "ui/LimitsPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class TSProject;
class TSucker;

// "Project Properties": name, files, size, save path and start address; the start point's
// depth limits and mask, the limits, login and extension lists to change; the history and
// queue, each searchable by a text in the URL and shown up to kMaxRows newest matches. What it
// shows is taken when it opens; Ok writes the changes into the project, if still open, and
// saves it; Cancel writes nothing.
class TfoProjectProperties : public QDialog {
 public:
  static constexpr int kMaxRows = 500;

  TfoProjectProperties(TSProject& project, QWidget* parent);

  // The message of a refused change; a warning box unless a test answers.
  std::function<void(const QString& text)> Warn;
  // Checks and writes the changes; false, with a warning, when the mask does not compile.
  bool Confirm();

  // The edits. The depth limits show -1 as "no limit"; a kind's start point without one of
  // them leaves it hidden.
  QSpinBox *Level, *LevelIn, *LevelOut;
  QLineEdit *Mask, *Login, *Password, *Accept, *Deny;
  QCheckBox* Expert;
  TLimitsPage Limits;

  // One searchable list: its rows (URL and state text), newest last.
  struct TPage {
    std::vector<std::pair<std::string, std::string>> Rows;
    QLineEdit* Search = nullptr;
    QTreeWidget* List = nullptr;
    QLabel* Note = nullptr;
  };
  const TPage& History() const { return history_; }
  const TPage& Queue() const { return queue_; }
  // Shows the rows of `page` whose URL holds its search text.
  static void Filter(TPage& page);

 private:
  QWidget* BuildPage(TPage& page, const QString& name, const QString& stateTitle);
  QWidget* BuildSettings(const TSProject& project);

  TSucker& sucker_;
  const int projectId_;

  TPage history_;
  TPage queue_;
};
