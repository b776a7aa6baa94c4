/*
 * Reads a file whole: it opens at the end to learn the size, refuses a size over `limit` before
 * allocating, then rewinds and reads it in one call.
 */
#include "project/ReadWholeFile.h"

#include <cstdint>
#include <fstream>

bool ReadWholeFile(const std::string& fileName, size_t limit, std::string& content) {
  content.clear();
  std::ifstream file(fileName, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff size = file.tellg();
  // tellg gives -1 when the size cannot be told. The limit is checked before resize, so an
  // oversized file is never allocated.
  if (size < 0 || static_cast<uint64_t>(size) > limit) return false;
  content.resize(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(content.data(), size)) {
    content.clear();
    return false;
  }
  return true;
}
