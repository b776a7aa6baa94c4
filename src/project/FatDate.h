#pragma once

#include <cstdint>
#include <optional>

// Remote file dates as stored in project files: FAT packed, the date in the high 16 bits and the
// local time in the low ones, seconds in steps of two.
// A date outside 1980-2107 cannot be packed: it becomes the nearest one that can.
uint32_t PackFatDate(double dateTime);
// Nothing for a value that is no valid date and time.
std::optional<double> UnpackFatDate(uint32_t packed);
