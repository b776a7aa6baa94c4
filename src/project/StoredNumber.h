#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Numbers read from a project file: a text that is not a whole number, or one beyond 32 bits,
// gives nothing, so a damaged value never wraps into a plausible one.
std::optional<int32_t> ParseInt32(const std::string& text);
