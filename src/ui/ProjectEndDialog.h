#pragma once

#include <QDialog>
#include <QStringList>

#include <string>
#include <vector>

#include "core/ProjectEndBox.h"
#include "ui/SForm.h"

class QCheckBox;

// "Project Terminated": the boxes a project offers when it ends. Ok acts on the checked ones in
// order; a box whose file question was cancelled keeps the dialog open, and the boxes already
// acted on are unchecked so that a second Ok does not repeat them.
class TfoProjectEnd : public TSFormOf<QDialog> {
 public:
  TfoProjectEnd(const std::string& projectName, TProjectEndBoxes& boxes, TAskFile askFile,
                QWidget* parent);

  // One per box, in order.
  std::vector<QCheckBox*> Checks;

  // Shows the dialog modally, asking for files with Qt's file dialog.
  static void Ask(QWidget* parent, const std::string& projectName, TProjectEndBoxes& boxes);
  // Qt's save dialog for `question`: the chosen path, empty when cancelled.
  static std::string AskWithFileDialog(QWidget* parent, const TFileQuestion& question);
  // Qt's name filters for "Caption (*.a)|*.a|Other (*.b;*.c)|*.b;*.c".
  static QStringList NameFilters(const std::string& filter);

 private:
  void Confirm();

  TProjectEndBoxes& boxes_;
  TAskFile askFile_;
};
