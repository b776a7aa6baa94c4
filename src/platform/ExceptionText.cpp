/*
 * Builds the log line from an exception's dynamic class and its message; typeid of a reference
 * names the derived type.
 */
#include "platform/ExceptionText.h"

#include <typeinfo>

#include "platform/DemangledName.h"

namespace platform {

std::string ExceptionText(const std::string& className, const std::string& message) {
  return "EXCEPTION: " + className + " => " + message;
}

std::string ExceptionText(const std::exception& e) {
  return ExceptionText(DemangledName(typeid(e)), e.what());
}

}  // namespace platform
