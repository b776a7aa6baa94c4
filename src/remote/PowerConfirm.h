#pragma once

#include <functional>

namespace remote {

enum class TPowerKind { Reboot, Shutdown, Hibernate };

// Asks the person at the machine before a remote request reboots, shuts down or hibernates it:
// `act` runs on the main thread when the answer is yes, or when nobody answers in time. Ask
// returns at once; the main thread goes on while the question is open.
class TPowerConfirm {
 public:
  virtual ~TPowerConfirm() = default;
  virtual void Ask(TPowerKind kind, std::function<void()> act) = 0;
};

}  // namespace remote
