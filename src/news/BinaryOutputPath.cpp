/*
 * Chooses and creates the output file for a decoded binary, renames a partial result aside, and
 * reduces a posted name to its last path component. Each candidate path is claimed through
 * CreateNew, whose exclusive open returns false only when something already exists there, so
 * checking a path and claiming it are one step; other open errors throw. Create tries the plain
 * name first, then reuses a writable regular file if collisions are allowed, then copy names, then
 * random numeric names.
 */
#include "news/BinaryOutputPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/Messages.h"
#include "core/TextVars.h"
#include "engine/ClassDownload.h"
#include "engine/ClassUtils.h"
#include "engine/FileChecks.h"
#include "platform/MoveNoReplace.h"

namespace {

// Creates an empty file at path only if nothing is there. It returns false on EEXIST and throws a
// system_error on any other failure. The descriptor is closed at once, because the file's
// existence is the claim.
bool CreateNew(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw std::system_error(errno, std::generic_category(), path);
  }
  ::close(fd);
  return true;
}

}  // namespace

std::string TBinaryOutputPath::Create(const std::string& dir, const std::string& name,
                                      bool avoidCollisions) {
  std::filesystem::create_directories(dir);
  // dir is prepended as it is, with no separator added.
  const std::string candidate = dir + name;
  if (CreateNew(candidate)) return candidate;
  // Reuse happens only when collisions are allowed. The open truncates, and the fstat check
  // accepts only a regular file. A link makes the open fail, and O_NONBLOCK keeps it from waiting
  // on a FIFO, so these fall through to the copy names.
  if (!avoidCollisions && !FileReadOnly(candidate)) {
    // Never through a link put in the file's place: it takes a copy name like any other name.
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    const bool file = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0) ::close(fd);
    if (file) return candidate;
  }
  // For example, n = 3 gives dir, then the CopyOf text formatted with 3, then name.
  for (int n = 1; n <= 99; ++n) {
    const std::string copy = dir + FormatD(Msg().CopyOf, n) + name;
    if (CreateNew(copy)) return copy;
  }
  std::random_device seed;
  std::mt19937 random(seed());
  for (int tries = 0; tries < 1000; ++tries) {
    // The name is a bare number below 10,000,000 with no extension, tried up to 1000 times before
    // the throw.
    const std::string other = dir + std::to_string(random() % 10000000);
    if (CreateNew(other)) return other;
  }
  throw std::system_error(EEXIST, std::generic_category(), candidate);
}

std::string TBinaryOutputPath::MarkIncomplete(const std::string& path) {
  const std::string dir = DirectoryPart(path);
  const std::string name = FileNamePart(path);
  // For example, "a.tar.gz" splits at the last dot into stem "a.tar" and ext ".gz". A name with no
  // dot, or one whose only leading dot is at index 0 like ".cfg", stays whole as the stem and gets
  // the Rejected text at its end.
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = stem.size() == name.size() ? "" : name.substr(dot);
  const std::string marked = stem + Msg().Rejected + ext;
  // n = 0 tries the marked name itself, then copy names up to 99. Any result other than Moved or
  // Exists ends the search, and the file keeps its old path.
  for (int n = 0; n <= 99; ++n) {
    const std::string target = dir + (n == 0 ? "" : FormatD(Msg().CopyOf, n)) + marked;
    const platform::RenameResult result = platform::RenameNoReplace(path, target);
    if (result == platform::RenameResult::Moved) return target;
    if (result != platform::RenameResult::Exists) break;
  }
  return path;
}

std::string TBinaryOutputPath::CleanName(const std::string& raw) {
  // Both slash kinds count as separators, so directories of either style are cut off. A result of
  // ".", "..", or a name emptied by StripIllegalChars becomes "unnamed".
  const size_t slash = raw.find_last_of("/\\");
  std::string name =
      TSUtils::StripIllegalChars(slash == std::string::npos ? raw : raw.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") name = "unnamed";
  return name;
}
