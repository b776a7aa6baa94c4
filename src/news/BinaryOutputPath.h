#pragma once

#include <string>

// Where a decoded file goes (main thread). dir + name when free; an existing file is reused
// (emptied) only when collisions are allowed and it is writable; else "Copy (1) of name" up to
// 99, then a random number that names no file. The file is created here, so two extractions
// never choose one path. Throws std::system_error when nothing can be created.
class TBinaryOutputPath {
 public:
  static std::string Create(const std::string& dir, const std::string& name, bool avoidCollisions);
  // "name.incomplete.ext" beside path, never over an existing file; renames and returns it (the
  // old path when the rename fails).
  static std::string MarkIncomplete(const std::string& path);
  // The last component of a name a post gave, cleaned as any remote name is.
  static std::string CleanName(const std::string& raw);
};
