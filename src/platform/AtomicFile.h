#pragma once

#include <string>
#include <string_view>

namespace platform {

// Replaces a file's content so that a crash at any moment leaves either the old or the new
// content: the bytes go to a temporary file beside it, then are renamed over it. With
// `durable` the bytes and the rename are flushed to disk first, so a power cut cannot bring
// back an older or empty file either; that flush waits for every pending write of the file
// system, which is slow while downloads stream data.
// Throws std::system_error naming the path on failure (the old file is then untouched).
void WriteFileAtomic(const std::string& path, std::string_view data, bool durable = true);

}  // namespace platform
