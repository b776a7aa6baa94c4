#pragma once

#include <cstdint>
#include <string>

// Whether the name is taken, by a file, a folder or a symbolic link (even a dangling one).
bool FileExists(const std::string& path);
// No write permission bit at all: what a read-only file is here.
bool FileReadOnly(const std::string& path);
// A symbolic link stands at `path` itself.
bool IsLink(const std::string& path);
// -1 when the file cannot be read.
int64_t FileLength(const std::string& path);
