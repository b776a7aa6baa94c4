#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "ui/SForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Add Filter": the pattern proposed for a banner image, to be edited and added. A pattern that
// would filter everything is refused with the reason, and the window stays open.
class TfoAddFilter : public TSFormOf<QWidget> {
 public:
  // `owner` (the main window) outlives it; the window shows also while the owner is hidden.
  // `addFilter` adds the pattern and gives the reason when it refuses it.
  using TAddFilter = std::function<std::string(const std::string& pattern)>;

  TfoAddFilter(TAddFilter addFilter, const std::string& imageUrl, const std::string& proposal,
               QWidget* owner);

  QLineEdit* Pattern;
  QLabel* Reason;
  QPushButton *Ok, *Cancel;

 private:
  TAddFilter addFilter_;
};
