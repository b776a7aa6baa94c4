// Subjects: the part marker parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "news/PartMarker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string subject(reinterpret_cast<const char*>(data), size);
  const TPartMarker marker = TPartMarker::Parse(subject);
  // Markers are only ever removed.
  if (marker.Name.size() > subject.size()) __builtin_trap();
  return 0;
}
