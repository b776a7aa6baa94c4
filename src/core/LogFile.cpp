#include "core/LogFile.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/DateTime.h"

void TSLogFile::Append(const std::string& text) const noexcept {
  try {
    // Read-only means no write permission bit at all (root would pass an access() test).
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return;
    std::string line = "[" + FormatLogTime(Now()) + "] " + text + "\r\n";
    if (FILE* f = std::fopen(path_.c_str(), "ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  } catch (...) {
  }
}
