#pragma once

#include <string>

// What --version prints: Morvex's version on the first line (help2man reads it there), then
// the versions of the libraries this binary runs with. The window's toolkit is named by the
// caller, since only the desktop layer may ask it.
std::string VersionText(const std::string& qtVersion);
