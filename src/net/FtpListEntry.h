#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class TFtpItemType { File, Directory, SymbolicLink };

// One line of a directory listing.
struct TFtpListEntry {
  std::string FileName;
  int64_t Size = 0;
  double ModifiedDate = 0;  // a date-time value; 0 when the listing gives none
  TFtpItemType ItemType = TFtpItemType::File;
  // Unix listings only: the letters of owner, group and others ("rwx", "r-x", "r--").
  std::array<std::string, 3> Permissions;
  std::string LinkTarget;  // what a symbolic link points to
};
