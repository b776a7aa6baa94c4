/*
 * Reads total and available memory from a meminfo-style file, scanning at most 200 lines and
 * converting the kibibyte figures to bytes; lines that do not parse as a name and a number are
 * skipped.
 */
#include "remote/MemoryStatus.h"

#include <fstream>
#include <sstream>

namespace remote {

TMemoryStatus TMemoryStatus::Read(const std::string& path) {
  TMemoryStatus status;
  std::ifstream in(path);
  std::string line;
  for (int lines = 0; lines < 200 && std::getline(in, line); ++lines) {
    std::istringstream fields(line);
    std::string name;
    int64_t kib = 0;
    if (!(fields >> name >> kib)) continue;
    if (name == "MemTotal:") status.Total = kib * 1024;
    if (name == "MemAvailable:") status.Available = kib * 1024;
  }
  return status;
}

}  // namespace remote
