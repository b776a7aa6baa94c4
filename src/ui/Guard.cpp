/*
 * Runs the command and stops every exception: a std::exception is logged with its text, anything
 * else as "unknown", and a failing log call is ignored.
 */
#include "ui/Guard.h"

#include <exception>

#include "core/ClassSucker.h"
#include "platform/ExceptionText.h"

void Guarded(TSucker& sucker, const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    try {
      sucker.Log(platform::ExceptionText(e));
    } catch (...) {
    }
  } catch (...) {
    try {
      sucker.Log(platform::ExceptionText("unknown", ""));
    } catch (...) {
    }
  }
}
