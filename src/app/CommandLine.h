#pragma once

#include <optional>
#include <string>
#include <vector>

// morvex [--home DIR] [--headless] [ARG]
struct TCommandLine {
  std::string home;
  bool headless = false;
  std::vector<std::string> args;

  // Throws std::invalid_argument with a message fit for the user.
  static TCommandLine Parse(const std::vector<std::string>& argv);
  static const char* Usage();
};
