#pragma once

#include <vector>

#include "platform/MainLoop.h"
#include "remote/PowerConfirm.h"

class TSucker;

// Without a window nobody can answer: the request is logged ("REMOTE: Reboot in 15 seconds")
// and carried out when the time the question would have waited has passed.
class THeadlessPowerConfirm : public remote::TPowerConfirm {
 public:
  explicit THeadlessPowerConfirm(TSucker& sucker);
  ~THeadlessPowerConfirm() override;
  THeadlessPowerConfirm(const THeadlessPowerConfirm&) = delete;
  THeadlessPowerConfirm& operator=(const THeadlessPowerConfirm&) = delete;

  void Ask(remote::TPowerKind kind, std::function<void()> act) override;

 private:
  TSucker& sucker_;
  std::vector<platform::TimerId> timers_;
};

namespace remote {

// What the question waits for before the answer counts as yes.
inline constexpr int kConfirmSeconds = 15;
// "Reboot", "Shutdown" or "Hibernate", as the log names them.
const char* PowerName(TPowerKind kind);

}  // namespace remote
