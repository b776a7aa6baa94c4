// Option and list files: the XML reader.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/XuXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TXuXml document;
  try {
    document.LoadFromString(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
  }
  return 0;
}
