#pragma once

#include <string>

// Base of the objects that may be handed to the controller's delete spool: released later,
// never inside their own event handlers.
class TSObject {
 public:
  virtual ~TSObject() = default;
  // The dynamic class name, as the log shows it.
  std::string ClassName() const;
};
