#pragma once

#include <string>

namespace platform {

// Hands a file or directory to the desktop's default handler (xdg-open) and returns at once;
// the handler runs detached and is never waited for. False when the path does not exist or
// the handler could not be started.
bool OpenWithDefaultHandler(const std::string& path);

}  // namespace platform
