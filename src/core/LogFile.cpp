#include "core/LogFile.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/DateTime.h"

void TSLogFile::Append(const std::string& text) const noexcept {
  try {
    // Read-only means no write permission bit at all (root would pass an access() test).
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return;
    std::string line = "[" + FormatLogTime(Now()) + "] " + MaskUrlPasswords(text) + "\r\n";
    if (FILE* f = std::fopen(path_.c_str(), "ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  } catch (...) {
  }
}

std::string MaskUrlPasswords(const std::string& text) {
  std::string result;
  size_t done = 0;
  for (size_t scheme = text.find("://"); scheme != std::string::npos;
       scheme = text.find("://", scheme + 3)) {
    const size_t start = scheme + 3;
    // The authority ends at the path, the query or a blank.
    const size_t end = text.find_first_of("/?# \t\r\n", start);
    const size_t at = text.rfind('@', end == std::string::npos ? text.size() : end);
    if (at == std::string::npos || at < start) continue;
    const size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > at) continue;
    result.append(text, done, colon + 1 - done);
    result += "***";
    done = at;
  }
  result.append(text, done, std::string::npos);
  return result;
}
