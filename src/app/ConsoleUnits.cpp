/*
 * Formats sizes and speeds, writing zero as "0 B" itself rather than through TSucker::FormatSize.
 */
#include "app/ConsoleUnits.h"

#include "core/ClassSucker.h"

std::string TConsoleUnits::Size(int64_t bytes) {
  return bytes == 0 ? "0 B" : TSucker::FormatSize(bytes);
}

std::string TConsoleUnits::Speed(int64_t bytesPerSecond) {
  return Size(bytesPerSecond) + "/s";
}
