/*
 * Refuses to send any text holding CR or LF, and names only the command's first word in the error.
 */
#include "net/OneLine.h"

#include <string>

#include "net/NetError.h"

void RequireOneLine(std::string_view text, std::string_view what) {
  if (text.find_first_of("\r\n") == std::string_view::npos) return;
  throw EHopelessError("refused to send " + std::string(what) + ": it holds a line break");
}

void RequireOneCommand(std::string_view line) {
  // For "PASS secret" the error names "PASS", so the argument never shows.
  RequireOneLine(line, line.substr(0, line.find_first_of(" \r\n")));
}
