#include "engine/FileChecks.h"

#include <sys/stat.h>

bool FileExists(const std::string& path) {
  // A link counts as a name in use even when it leads nowhere: a download never takes it over.
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool FileReadOnly(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t FileLength(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}
