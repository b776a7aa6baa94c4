/*
 * Matches an extension against the comma list of page extensions, and takes a path's extension for
 * that test.
 */
#include "project/PageExtensions.h"

#include "core/StrUtils.h"

bool IsPageExtension(const std::string& extension) {
  std::string lower = LowerCase(extension);
  size_t start = 0;
  while (start <= kPageExtensions.size()) {
    size_t comma = kPageExtensions.find(',', start);
    if (comma == std::string_view::npos) comma = kPageExtensions.size();
    if (kPageExtensions.substr(start, comma - start) == lower) return true;
    start = comma + 1;
  }
  return false;
}

std::string LowerExtension(const std::string& path) {
  // With no slash, npos + 1 wraps to 0 and the whole path is taken; a/b.c/Index.HTML gives .html,
  // while a/b.c/file gives empty.
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}
