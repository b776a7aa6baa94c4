#include "ui/Guard.h"

#include <exception>
#include <typeinfo>

#include "core/ClassSucker.h"
#include "platform/DemangledName.h"

void Guarded(TSucker& sucker, const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    try {
      sucker.Log("EXCEPTION: " + platform::DemangledName(typeid(e)) + " => " + e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      sucker.Log("EXCEPTION: unknown => ");
    } catch (...) {
    }
  }
}
