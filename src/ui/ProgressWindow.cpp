#include "ui/ProgressWindow.h"

#include <QProgressDialog>

#include <algorithm>
#include <limits>

#include "ui/SForm.h"

namespace {

// The dialog, a form of the language like the others; each job gives its title (a message text).
class TfoProgress : public TSFormOf<QProgressDialog> {
 public:
  TfoProgress(const QString& title, int maximum, QWidget* parent)
      : TSFormOf("TfoProgress", QStringLiteral("foProgress"), parent) {
    // A job on the main thread cannot be interrupted.
    setCancelButton(nullptr);
    setRange(0, maximum);
    TranslateForm();
    setWindowTitle(title);
    setLabelText(title);
  }
};

}  // namespace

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
    dialog_ = std::make_unique<TfoProgress>(QString::fromStdString(title),
                                            static_cast<int>(total / scale), parent_);
    // Nothing else may be touched while the job holds the main thread.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->show();
  }
  dialog_->setValue(static_cast<int>(std::max<int64_t>(done, 0) / scale));
}
