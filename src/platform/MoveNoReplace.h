#pragma once

#include <string>

namespace platform {

// Moves a file to `to`, never replacing a file that is already there: fails instead. Across
// file systems the file is copied (contents, permissions, times) and the original removed.
// On failure the source is left as it was and nothing is left at `to`.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

}  // namespace platform
