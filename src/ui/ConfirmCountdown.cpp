/*
 * Shows a question whose title counts down once a second. The title is the caption with "%d"
 * replaced by the seconds left minus one. When the count reaches zero the dialog accepts by
 * itself, so doing nothing means Yes. onYes runs on any accept, No is the default button, and the
 * dialog is deleted when it closes.
 */
#include "ui/ConfirmCountdown.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

TConfirmCountdown::TConfirmCountdown(QString caption, const QString& text, int seconds,
                                     std::function<void()> onYes, QWidget* parent)
    : TSFormOf("TConfirmCountdown", QStringLiteral("ConfirmCountdown"), parent),
      caption_(std::move(caption)),
      left_(seconds),
      timer_(new QTimer(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(text, this);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* yes = buttons->addButton(tr("&Yes"), QDialogButtonBox::YesRole);
  QPushButton* no = buttons->addButton(tr("&No"), QDialogButtonBox::NoRole);
  yes->setObjectName(QStringLiteral("Yes"));
  no->setObjectName(QStringLiteral("No"));
  no->setDefault(true);
  layout->addWidget(buttons);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
  // Because onYes is bound to accepted, it runs both after a Yes click and after the timeout.
  connect(this, &QDialog::accepted, this, [onYes = std::move(onYes)] { onYes(); });
  connect(timer_, &QTimer::timeout, this, &TConfirmCountdown::Tick);
  ShowCaption();
  timer_->start(1000);
  TranslateForm();
}

void TConfirmCountdown::Tick() {
  // With seconds = 3 the title first shows 2, then 1 after one second, then 0 after two seconds;
  // after three seconds left_ reaches 0 and the dialog accepts.
  if (--left_ <= 0) {
    timer_->stop();
    accept();
    return;
  }
  ShowCaption();
}

void TConfirmCountdown::ShowCaption() {
  QString caption = caption_;
  // Only the copy is changed, so caption_ keeps "%d" for the next tick.
  setWindowTitle(caption.replace(QStringLiteral("%d"), QString::number(left_ - 1)));
}

}  // namespace ui
