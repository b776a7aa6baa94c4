#pragma once

#include "remote/PowerConfirm.h"

namespace ui {

// Asks at the screen with a TConfirmCountdown: the caption and explanation are the
// translatable texts ConfReboot/ConfRebootText, ConfShutdown/..., ConfHibernate/....
class TQtPowerConfirm : public remote::TPowerConfirm {
 public:
  void Ask(remote::TPowerKind kind, std::function<void()> act) override;
};

}  // namespace ui
