#pragma once

#include "project/NewJob.h"

class QCheckBox;
class QDateTimeEdit;
class QSpinBox;
class QWidget;

// A project's limits, each a check box and its value: the wizard's limits page and the
// properties dialog share it. The check boxes are named for the language files (cbFiles, cbAfter,
// cbBefore, cbMinSize, cbMaxSize, cbTotal), under the name the owner gives the page.
struct TLimitsPage {
  QCheckBox *Files, *After, *Before, *MinSize, *MaxSize, *Total;
  QSpinBox* MaxFiles;
  QDateTimeEdit *MinDate, *MaxDate;
  QSpinBox *MinSizeKb, *MaxSizeKb, *TotalKb;

  // The widgets on a new page of `parent`, showing `limits`.
  QWidget* Build(QWidget* parent, const newjob::TLimits& limits);
  newjob::TLimits Read() const;
};
