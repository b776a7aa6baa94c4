/*
 * Works out the paths Morvex uses from the command line, environment variables, the password
 * database, the XDG user-dirs file and the running binary's location, and creates and seeds the
 * home directory. Resolve, ResourcesDir and UserDownloadDir only compute paths. Ensure creates the
 * home, and Seed then copies the shipped options.xml into it when absent, so Ensure has to run
 * before Seed.
 */
#include "platform/MorvexHome.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/AtomicFile.h"

namespace platform {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The XDG variables count only when absolute.
std::string XdgEnv(const char* name) {
  std::string value = Env(name);
  // A relative value such as "data" counts as unset, so the caller falls back to its default.
  return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Absolute(const std::string& path) {
  // Callers here pass only non-empty paths; a relative one is joined to the working directory and
  // normalised, so "x/../y" in /tmp gives "/tmp/y".
  if (path[0] == '/') return WithoutTrailingSlash(path);
  return WithoutTrailingSlash((std::filesystem::current_path() / path).lexically_normal());
}

std::string UserHome() {
  std::string home = Env("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  passwd entry{};
  passwd* found = nullptr;
  // A fixed buffer: when the entry does not fit, getpwuid_r fails and the home falls back to "/".
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] != '\0') {
    return WithoutTrailingSlash(found->pw_dir);
  }
  return "/";
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// One line of user-dirs.dirs, read the way xdg-user-dir reads it: KEY="$HOME/sub" or
// KEY="/absolute", with backslash escapes inside the quotes.
bool ParseUserDirLine(const std::string& line, const std::string& key, const std::string& home,
                      std::string& result) {
  size_t at = line.find_first_not_of(" \t");
  // The key is matched as a prefix; a longer name such as XDG_DOWNLOAD_DIRS then fails the '='
  // check below.
  if (at == std::string::npos || line.compare(at, key.size(), key) != 0) return false;
  at = line.find_first_not_of(" \t", at + key.size());
  if (at == std::string::npos || line[at] != '=') return false;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line[at] != '"') return false;
  ++at;
  std::string value;
  // $HOME is expanded only when followed by '/' or the closing quote; with home /home/u,
  // "$HOME/Down" gives /home/u/Down. Any other value must start with '/'.
  if (line.compare(at, 5, "$HOME") == 0 && at + 5 < line.size() &&
      (line[at + 5] == '/' || line[at + 5] == '"')) {
    value = home;
    at += 5;
  } else if (at >= line.size() || line[at] != '/') {
    return false;
  }
  for (; at < line.size() && line[at] != '"'; ++at) {
    // A backslash keeps the next character literally, so \" does not end the value; without a
    // closing quote the rest of the line is taken.
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value.push_back(line[at]);
  }
  // result is written only on success, so a line that does not match leaves an earlier match in
  // place.
  result = WithoutTrailingSlash(value);
  return !result.empty();
}

}  // namespace

std::string MorvexHome::Resolve(const std::string& explicitHome) {
  if (!explicitHome.empty()) return Absolute(explicitHome);
  std::string morvexHome = Env("MORVEX_HOME");
  if (!morvexHome.empty()) return Absolute(morvexHome);
  std::string dataHome = XdgEnv("XDG_DATA_HOME");
  // The value is already known to be absolute, so only trailing slashes need trimming.
  if (!dataHome.empty()) return WithoutTrailingSlash(dataHome) + "/morvex";
  return UserHome() + "/.local/share/morvex";
}

void MorvexHome::Ensure(const std::string& home) {
  if (home.empty()) {
    throw std::system_error(ENOENT, std::generic_category(), "the Morvex home has no path");
  }
  // Creates each prefix in turn, starting after the leading slash: for /home/u/m the steps are
  // /home, /home/u, then /home/u/m. Steps that already exist are accepted and keep their own mode.
  for (size_t slash = home.find('/', 1);; slash = home.find('/', slash + 1)) {
    std::string step = home.substr(0, slash);
    // The home holds passwords: only its owner may look inside.
    if (mkdir(step.c_str(), slash == std::string::npos ? 0700 : 0755) != 0 && errno != EEXIST) {
      throw std::system_error(errno, std::generic_category(),
                              "cannot create the Morvex home " + home + " (at " + step + ")");
    }
    if (slash == std::string::npos) break;
  }
  // A file that is not a directory at the last step passes mkdir as EEXIST, so it is caught here.
  if (!IsDirectory(home)) {
    throw std::system_error(ENOTDIR, std::generic_category(),
                            "the Morvex home " + home + " is not a directory");
  }
}

bool MorvexHome::Seed(const std::string& home, const std::string& resourcesDir) {
  std::string target = home + "/options.xml";
  // An existing options.xml is never overwritten, so the user's settings survive later starts.
  if (Exists(target)) return true;
  std::string source = resourcesDir + "/options.xml";
  // Returns false without throwing when nothing is shipped.
  if (!Exists(source)) return false;
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot read " + source);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WriteFileAtomic(target, content, true, kPrivateFileMode);
  return true;
}

std::string MorvexHome::ResourcesDir() {
  std::string configured = Env("MORVEX_RESOURCES");
  if (!configured.empty()) return WithoutTrailingSlash(configured);
  // An installed binary reads what it was installed with, even when the source tree it was
  // built from is still there.
  std::error_code error;
  std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  // For a binary at /usr/bin/morvex this gives /usr/share/morvex.
  const std::string installed = (binary.parent_path().parent_path() / "share" / "morvex").string();
  // The source tree is used only when the installed directory is absent and MORVEX_RESOURCES_DIR
  // exists; otherwise the installed path is returned, even when it is missing too.
  if (IsDirectory(installed) || !IsDirectory(MORVEX_RESOURCES_DIR)) return installed;
  return WithoutTrailingSlash(MORVEX_RESOURCES_DIR);
}

std::string MorvexHome::UserDownloadDir() {
  std::string home = UserHome();
  std::string configHome = XdgEnv("XDG_CONFIG_HOME");
  if (configHome.empty()) configHome = home + "/.config";
  // A missing file leaves the stream failed, so the loop reads nothing and the Downloads default
  // applies.
  std::ifstream in(WithoutTrailingSlash(configHome) + "/user-dirs.dirs");
  std::string found;
  std::string line;
  // The last assignment wins, as in the shell that the file is written for.
  while (std::getline(in, line)) ParseUserDirLine(line, "XDG_DOWNLOAD_DIR", home, found);
  return found.empty() ? home + "/Downloads" : found;
}

}  // namespace platform
