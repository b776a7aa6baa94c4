#pragma once

#include <string>
#include <vector>

namespace platform {

// Hands a file or directory to the desktop's default handler (xdg-open) and returns at once;
// the handler runs detached and is never waited for. False when the path does not exist or
// the handler could not be started.
bool OpenWithDefaultHandler(const std::string& path);

// Starts argv (the program found on PATH) in its own session with its standard files on
// /dev/null and returns at once; it is never waited for. False when it could not be started.
bool RunDetached(const std::vector<std::string>& argv);

}  // namespace platform
