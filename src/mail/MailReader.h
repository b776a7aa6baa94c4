#pragma once

#include <string>
#include <vector>

// The user's mail reader: the desktop entry registered for "x-scheme-handler/mailto" in the
// XDG mimeapps.list files, its Exec line without the field codes (so it starts without a URL).
class TMailReader {
 public:
  // The command line; empty when no reader is registered or its entry cannot be read.
  static std::vector<std::string> Command();
  // Splits an Exec value into its arguments and drops the field codes ("%u", "%F" ...).
  static std::vector<std::string> ExecArguments(const std::string& exec);
};
