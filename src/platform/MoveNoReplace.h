#pragma once

#include <atomic>
#include <string>

namespace platform {

enum class RenameResult { Moved, Exists, OtherDevice, Failed };

// Moves a file to `to` on the same file system, never replacing a file that is already there.
// OtherDevice: `to` is on another file system, and the file has to be copied.
RenameResult RenameNoReplace(const std::string& from, const std::string& to);

// Copies the regular file `from` (contents, permissions, times) into a file without a name in
// the directory `dir`: a process killed during the copy leaves nothing behind. Returns its
// descriptor (the caller closes it), or -1; `stop` ends the copy early, as failed.
int CopyToUnnamedFile(const std::string& from, const std::string& dir,
                      const std::atomic<bool>& stop);

// Gives the file of CopyToUnnamedFile the name `to`, never replacing an existing file.
bool NameUnnamedFile(int fd, const std::string& to);

}  // namespace platform
