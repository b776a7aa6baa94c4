#pragma once

#include <string>
#include <string_view>

namespace platform {

// Replaces a file's content so that a crash at any moment leaves either the old or the new
// content: the bytes go to a temporary file beside it, are flushed to disk, then renamed over.
// Throws std::system_error naming the path on failure (the old file is then untouched).
void WriteFileAtomic(const std::string& path, std::string_view data);

}  // namespace platform
