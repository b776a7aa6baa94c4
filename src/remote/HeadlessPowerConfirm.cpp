/*
 * Acts on a power request when no window can confirm it. Ask logs the action name and the delay,
 * then sets a timer on the controller's loop that runs the action after kConfirmSeconds. Each
 * timer id is kept so that the destructor can cancel every timer set.
 */
#include "remote/HeadlessPowerConfirm.h"

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"

namespace remote {

const char* PowerName(TPowerKind kind) {
  switch (kind) {
    case TPowerKind::Reboot:
      return "Reboot";
    case TPowerKind::Shutdown:
      return "Shutdown";
    default:
      // Hibernate, and any other value, fall to the default.
      return "Hibernate";
  }
}

}  // namespace remote

THeadlessPowerConfirm::THeadlessPowerConfirm(TSucker& sucker) : sucker_(sucker) {}

THeadlessPowerConfirm::~THeadlessPowerConfirm() {
  // Ids are never removed from the list, so each timer ever set is passed to cancelTimer here.
  for (platform::TimerId timer : timers_) sucker_.Loop().cancelTimer(timer);
}

void THeadlessPowerConfirm::Ask(remote::TPowerKind kind, std::function<void()> act) {
  // %action% is filled in first, then %count% with the seconds waited.
  std::string text = ReplaceVar(Msg().LogRemotePower, "%action%", remote::PowerName(kind));
  sucker_.Log(ReplaceVar(text, "%count%", std::to_string(remote::kConfirmSeconds)));
  timers_.push_back(sucker_.Loop().addTimer(std::chrono::seconds(remote::kConfirmSeconds),
                                            std::move(act), false));
}
