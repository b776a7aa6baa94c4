/*
 * Builds the hint window: a caption, wrapped text and one button, with an optional timed close.
 */
#include "ui/HintWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfoHint::TfoHint(const QString& title, const QString& text, int autoCloseSeconds)
    : TSFormOf("TfoHint", QStringLiteral("foHint"), nullptr) {
  // The window is deleted on either way of closing, by the button or by the timer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QLabel(text, this);
  body->setWordWrap(true);
  layout->addWidget(body);
  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  // The timer uses this window as its context, so it is dropped if the window closes first; 5
  // seconds become 5000 ms.
  if (autoCloseSeconds > 0) QTimer::singleShot(autoCloseSeconds * 1000, this, &QDialog::close);
  TranslateForm();
}
