// Content-Disposition values: the name must never leave the download folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ContentDisposition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name =
      ContentDispositionName(std::string(reinterpret_cast<const char*>(data), size));
  if (name.find('/') != std::string::npos || name == "." || name == ".." ||
      name.find('\0') != std::string::npos)
    std::abort();
  return 0;
}
