#include "ui/ProgressWindow.h"

#include <QProgressDialog>

#include <algorithm>
#include <limits>

TProgressWindow::TProgressWindow(QWidget* parent) : parent_(parent) {}

TProgressWindow::~TProgressWindow() = default;

void TProgressWindow::Show(const std::string& title, int64_t done, int64_t total) {
  if (done >= total) {
    dialog_.reset();
    return;
  }
  // Counts beyond int are scaled down to the bar's range.
  constexpr int64_t kMax = std::numeric_limits<int>::max();
  const int64_t scale = total / kMax + 1;
  if (!dialog_) {
    dialog_ = std::make_unique<QProgressDialog>(QString::fromStdString(title), QString(), 0,
                                                static_cast<int>(total / scale), parent_);
    dialog_->setWindowTitle(QString::fromStdString(title));
    // Nothing else may be touched while the job holds the main thread.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->show();
  }
  dialog_->setValue(static_cast<int>(std::max<int64_t>(done, 0) / scale));
}
