#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Files and folders below a folder the user chose, reached without following a symbolic link
// below it: a link someone else planted there (dangling, or to a file elsewhere) never leads a
// write, a new folder or a deletion outside. `base` is the user's folder (with or without its
// trailing "/"); a `path` not below it counts from its own folder, so only its name is checked.
// A link on the way fails with ELOOP, a file where a folder should be with ENOTDIR.

// open(2) of `path` with O_NOFOLLOW added; -1 and errno on failure.
int OpenBelow(const std::string& base, const std::string& path, int flags, mode_t mode);
// Makes the missing folders of `dir`; `made` tells whether `dir` itself was created.
bool MakeFoldersBelow(const std::string& base, const std::string& dir, bool& made);
// Removes the file `path` (a link there is removed itself); true when gone or never there.
bool UnlinkBelow(const std::string& base, const std::string& path);

}  // namespace platform
