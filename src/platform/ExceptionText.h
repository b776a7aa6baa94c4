#pragma once

#include <exception>
#include <string>

namespace platform {

// The log line for an exception that was caught and swallowed: "EXCEPTION: class => message".
std::string ExceptionText(const std::string& className, const std::string& message);
std::string ExceptionText(const std::exception& e);

}  // namespace platform
