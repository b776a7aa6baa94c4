#pragma once

#include <cstdint>
#include <string>

namespace remote {

// Physical memory from /proc/meminfo, in bytes: total minus available is in use.
struct TMemoryStatus {
  int64_t Total = 0;
  int64_t Available = 0;

  // Zeros when the file cannot be read.
  static TMemoryStatus Read(const std::string& path = "/proc/meminfo");
};

}  // namespace remote
