#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "engine/ClassAddUrls.h"
#include "ui/SForm.h"

class QAction;
class QProgressDialog;
class QPushButton;
class QTreeWidget;
class TSucker;

// "Add Urls": every link of a page, to tick and add at once with the page as referer. While Ok
// adds (the interface keeps running between rows) its commands are off and closing waits.
class TfoAddUrls : public TSFormOf<QWidget> {
 public:
  TfoAddUrls(TSucker& sucker, const std::string& text, QWidget* owner);

  // Asked before adding 100 links or more; tests answer instead.
  std::function<bool(const QString& text)> Confirm;
  std::function<std::optional<QString>(const QString& title, const QString& text)> AskText;

  QTreeWidget* List;
  QAction *CheckAll, *CheckNone, *Check, *Uncheck, *Invert, *CheckContaining, *SelectAll,
      *UseReferer;
  QPushButton *Ok, *Cancel;

  void AddChecked();
  bool Busy() const { return busy_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The list's ticks into the model, or the model's into the list.
  void ReadTicks();
  void ShowTicks();
  void SetCommandsEnabled(bool on);

  TSucker& sucker_;
  TSAddUrls urls_;
  bool busy_ = false;
};
