#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "ui/SForm.h"

class QTimer;

namespace ui {

// A question that answers itself: "Yes" and "No", the caption counting the seconds left, and
// Yes taken when the count runs out. Shown without blocking; it deletes itself when closed.
class TConfirmCountdown : public TSFormOf<QDialog> {
  Q_OBJECT
 public:
  // `caption` holds "%d" where the seconds left go.
  TConfirmCountdown(QString caption, const QString& text, int seconds, std::function<void()> onYes,
                    QWidget* parent = nullptr);

 private:
  void Tick();
  void ShowCaption();

  QString caption_;
  int left_;
  QTimer* timer_;
};

}  // namespace ui
