#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "engine/ClassBatch.h"
#include "ui/SForm.h"

class QComboBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class TSucker;

// "Download Batch": URLs built from fixed text, character ranges and number ranges. Ok shows
// how many it makes first: 100 or more are confirmed, more than 100000 refused.
class TfoBatch : public TSFormOf<QDialog> {
 public:
  TfoBatch(TSucker& sucker, QWidget* parent);

  // Yes or No, and a notice; tests answer instead.
  std::function<bool(const QString& text)> Confirm;
  std::function<void(const QString& text)> Inform;
  // Shows the generated list ("Batch Preview").
  std::function<void(const QStringList& lines)> ShowPreview;

  QComboBox* Kind;
  QLineEdit *Text, *FirstChar, *LastChar;
  QSpinBox *First, *Last, *Digits;
  QListWidget* Segments;
  // How many URLs the pattern makes, kept up to date.
  QLabel* Count;
  QPushButton *Add, *Remove, *Preview, *Ok, *Cancel;

  const std::vector<TBatchSegment>& Pattern() const { return segments_; }
  void AddSegment();
  void RemoveSelected();
  void PreviewLines();
  void AddAll();

 private:
  // The lines, or nothing after telling why (too many).
  std::optional<std::vector<std::string>> Lines();
  void ShowCount();

  TSucker& sucker_;
  std::vector<TBatchSegment> segments_;
};
