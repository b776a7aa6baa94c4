#pragma once

#include <memory>
#include <string>

class TSucker;
namespace platform {
class HandOverServer;
}

// Stands in for the main window when there is no display: receives what other instances and
// the browser helper hand over, and subscribes to the controller's hooks.
class THeadlessHost {
 public:
  explicit THeadlessHost(TSucker& sucker);
  ~THeadlessHost();
  void Start();
  void Stop();
  // The hand-over receiver: answers 0 (not taken), 1 (taken) or 2 (blocked).
  int Receive(const std::string& text);

 private:
  TSucker& sucker_;
  std::unique_ptr<platform::HandOverServer> server_;
};
