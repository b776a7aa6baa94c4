/*
 * Returns the MORVEX_VERSION_TEXT macro as the program's version text.
 */
#include "ui/ProgramVersion.h"

std::string ProgramVersion() {
  return MORVEX_VERSION_TEXT;
}
