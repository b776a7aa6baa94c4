#pragma once

#include <string>

// Morvex's version, "major.minor.release.build".
std::string ProgramVersion();
