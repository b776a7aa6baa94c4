#pragma once

#include <string>
#include <typeinfo>

namespace platform {

// The readable name of a type, e.g. "std::runtime_error" for typeid of such an exception.
std::string DemangledName(const std::type_info& type);

}  // namespace platform
