#pragma once

#include <cstdint>
#include <string>

bool FileExists(const std::string& path);
// No write permission bit at all: what a read-only file is here.
bool FileReadOnly(const std::string& path);
// -1 when the file cannot be read.
int64_t FileLength(const std::string& path);
