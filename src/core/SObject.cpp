#include "core/SObject.h"

#include <typeinfo>

#include "platform/DemangledName.h"

std::string TSObject::ClassName() const {
  return platform::DemangledName(typeid(*this));
}
