#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "capture/Registration.h"
#include "ui/SForm.h"

class QCheckBox;
class QLabel;
class TSucker;

// The first window of a new home asks what Morvex may set up on the desktop: start at login
// (off), hand-over from the browsers found on the machine (on, and only those), and opening
// project and NZB files (on). Nothing outside the home is written before it is answered.
class TfoFirstRun : public TSFormOf<QDialog> {
 public:
  TfoFirstRun(const std::vector<std::string>& browsers, QWidget* parent);

  TDesktopChoices Choices() const;

  QCheckBox* StartAtLogin;
  QCheckBox* Browsers;
  QLabel* BrowsersFound;  // the names, or the "none found" text
  QCheckBox* OpenFiles;
};

// Asks over `parent` without blocking it; Ok registers as answered, Cancel leaves the question
// for the next start. `registration` must outlive the dialog.
void AskFirstRun(QWidget& parent, TSucker& sucker, TSRegistration& registration);
