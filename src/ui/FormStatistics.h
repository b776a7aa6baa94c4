#pragma once

#include <QStringList>

#include "ui/SForm.h"

class QLabel;
class TSucker;

// "Statistics": what the counters kept across restarts add up to: the bytes downloaded, the
// popups closed, the banners blocked and the spams removed.
class TfoStatistics : public TSForm {
 public:
  TfoStatistics(const TSucker& sucker, QWidget* parent);

  // The four lines, in the loaded language.
  static QStringList Lines(const TSucker& sucker);

  QLabel* Downloaded;
  QLabel* Popups;
  QLabel* Ads;
  QLabel* Spams;
};
