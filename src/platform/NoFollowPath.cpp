/*
 * Opens files, makes folders and removes files below a base folder without following any symbolic
 * link below that base. Split turns a path into a starting folder and a list of names. OpenFolder
 * walks down the list one descriptor at a time with O_NOFOLLOW, and each public function acts on
 * the last descriptor through the *at calls. The starting folder itself is opened normally, links
 * included. Failures come back through errno, which is saved around each close so that the caller
 * sees the code of the failing step.
 */
#include "platform/NoFollowPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace {

struct TWalk {
  std::string root;
  std::vector<std::string> folders;
  std::string name;
};

// Splits `path` into the user's folder and the names below it. False (EINVAL) for ".." below
// the folder, which would lead out of it.
bool Split(const std::string& base, const std::string& path, bool lastIsFolder, TWalk& walk) {
  std::string root = base;
  if (!root.empty() && root.back() != '/') root += '/';
  std::string rest;
  // Base /home/u/dl and path /home/u/dl/a//./b.txt give root /home/u/dl/, folders [a] and name
  // b.txt. A path outside the base keeps only its last component, so /tmp/x gives root /tmp/ and
  // name x.
  if (!root.empty() && path.starts_with(root)) {
    rest = path.substr(root.size());
  } else {
    const auto slash = path.rfind('/');
    root = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    rest = path.substr(root.size());
  }
  // A path without any slash is looked up in the working directory.
  walk.root = root.empty() ? "." : root;
  // The <= makes the loop also read the last part, which ends at the end of the string rather than
  // at a slash.
  for (size_t begin = 0; begin <= rest.size();) {
    const size_t slash = std::min(rest.find('/', begin), rest.size());
    const std::string part = rest.substr(begin, slash - begin);
    begin = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      errno = EINVAL;
      return false;
    }
    walk.folders.push_back(part);
  }
  if (!lastIsFolder && !walk.folders.empty()) {
    walk.name = walk.folders.back();
    walk.folders.pop_back();
  }
  return true;
}

// The next folder down, never through a link: O_PATH with O_NOFOLLOW opens a link itself.
int Descend(int dir, const std::string& name) {
  const int next = openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0) return -1;
  struct stat st {};
  if (fstat(next, &st) != 0 || !S_ISDIR(st.st_mode)) {
    // A link opened through O_NOFOLLOW is reported as ELOOP; anything else that is not a folder is
    // reported as ENOTDIR.
    const int error = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    close(next);
    errno = error;
    return -1;
  }
  return next;
}

// The folder that holds walk.name, or -1; `made` as for MakeFoldersBelow.
int OpenFolder(const TWalk& walk, bool make, bool& made) {
  made = false;
  if (make) {
    // The user's own folder is taken as it is, links included.
    std::error_code ec;
    made = std::filesystem::create_directories(walk.root, ec);
  }
  int dir = open(walk.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; dir >= 0 && i < walk.folders.size(); ++i) {
    // mkdirat's error is ignored: an existing folder is fine, and a folder that could not be made
    // makes Descend fail instead.
    made = make && mkdirat(dir, walk.folders[i].c_str(), 0755) == 0;
    const int next = Descend(dir, walk.folders[i]);
    // Descend's errno is saved across close, so a failure reports why the descent stopped.
    const int error = errno;
    close(dir);
    errno = error;
    dir = next;
  }
  return dir;
}

}  // namespace

int OpenBelow(const std::string& base, const std::string& path, int flags, mode_t mode) {
  TWalk walk;
  if (!Split(base, path, false, walk)) return -1;
  if (walk.name.empty()) {
    errno = EISDIR;
    return -1;
  }
  bool made = false;
  const int dir = OpenFolder(walk, false, made);
  if (dir < 0) return -1;
  // O_NOFOLLOW covers the final name as well, so a link in its place fails instead of being
  // opened.
  const int fd = openat(dir, walk.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  const int error = errno;
  close(dir);
  errno = error;
  return fd;
}

bool MakeFoldersBelow(const std::string& base, const std::string& dir, bool& made) {
  TWalk walk;
  if (!Split(base, dir, true, walk)) return false;
  const int fd = OpenFolder(walk, true, made);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool UnlinkBelow(const std::string& base, const std::string& path) {
  TWalk walk;
  if (!Split(base, path, false, walk) || walk.name.empty()) return false;
  bool made = false;
  const int dir = OpenFolder(walk, false, made);
  // A missing folder means the file cannot exist, so this counts as removed.
  if (dir < 0) return errno == ENOENT;
  // With flags 0, unlinkat removes only entries that are not folders; a file already missing also
  // counts as gone.
  const bool gone = unlinkat(dir, walk.name.c_str(), 0) == 0 || errno == ENOENT;
  close(dir);
  return gone;
}

}  // namespace platform
