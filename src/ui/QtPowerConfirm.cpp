/*
 * Picks the caption and text for the requested power action and opens a countdown confirmation
 * that is given `act`. Ask returns at once, without waiting for the answer.
 */
#include "ui/QtPowerConfirm.h"

#include "core/Messages.h"
#include "remote/HeadlessPowerConfirm.h"
#include "ui/ConfirmCountdown.h"

namespace ui {

void TQtPowerConfirm::Ask(remote::TPowerKind kind, std::function<void()> act) {
  const TSMessages& m = Msg();
  // Reboot's texts are the fallback: any kind other than Shutdown or Hibernate gets them.
  const std::string* caption = &m.ConfReboot;
  const std::string* text = &m.ConfRebootText;
  if (kind == remote::TPowerKind::Shutdown) {
    caption = &m.ConfShutdown;
    text = &m.ConfShutdownText;
  } else if (kind == remote::TPowerKind::Hibernate) {
    caption = &m.ConfHibernate;
    text = &m.ConfHibernateText;
  }
  auto* dialog =
      new TConfirmCountdown(QString::fromStdString(*caption), QString::fromStdString(*text),
                            remote::kConfirmSeconds, std::move(act));
  dialog->show();
  dialog->raise();
}

}  // namespace ui
