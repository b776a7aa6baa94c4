#pragma once

#include <string>
#include <vector>

// morvex [--home DIR] [--headless] [ARG]
// morvex --once [--home DIR] [--dir DIR] [URL...]
// morvex --send [--home DIR] TEXT
struct TCommandLine {
  std::string home;
  bool headless = false;
  bool once = false;
  bool send = false;
  std::string dir;
  std::vector<std::string> args;

  // Throws std::invalid_argument with a message fit for the user.
  static TCommandLine Parse(const std::vector<std::string>& argv);
  static const char* Usage();
};
