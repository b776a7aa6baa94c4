#pragma once

#include <QDialog>

#include <vector>

#include "capture/CaptureDialogs.h"
#include "ui/SForm.h"

class QListWidget;
class QPushButton;

// "Download again?": what a click on a URL (or a URL given on the command line) already
// downloaded (the history form) or still being downloaded (the queue form) should do. The first
// choice is preselected; closing the window otherwise is "Do nothing".
class TfoRepeat : public TSFormOf<QDialog> {
 public:
  TfoRepeat(TRepeatForm form, const std::string& url, TUrlOrigin origin = TUrlOrigin::Click,
            QWidget* parent = nullptr);

  TRepeatChoice Choice() const { return choice_; }

  QListWidget* Choices;
  QPushButton* Ok;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<TRepeatChoice> values_;
  TRepeatChoice choice_ = TRepeatChoice::Nothing;
};
