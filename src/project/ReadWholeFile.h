#pragma once

#include <cstddef>
#include <string>

// Reads a file whole into `content`; false, with `content` empty, when it is missing,
// unreadable or larger than `limit`.
bool ReadWholeFile(const std::string& fileName, size_t limit, std::string& content);
