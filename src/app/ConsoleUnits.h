#pragma once

#include <cstdint>
#include <string>

// Sizes and speeds in the progress lines of --once and --project: one unit system (B, KB, MB,
// GB of 1024), zero included, where the window's "0 k" would stand beside "KB/s".
class TConsoleUnits {
 public:
  static std::string Size(int64_t bytes);
  static std::string Speed(int64_t bytesPerSecond);
};
