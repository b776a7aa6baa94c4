/*
 * Maps request and template paths to real files inside one theme directory. The constructor fixes
 * root_ as the directory's resolved real path. Document and File both go through Resolve, which
 * rejects any path with a segment that is not plain. It then requires the real path, links
 * followed, to be a regular file strictly below root_. Read, Extension and ContentType are static
 * helpers that work on any path, and every refusal is an ENotFound.
 */
#include "remote/ThemeFiles.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "core/StrUtils.h"
#include "net/MediaType.h"

namespace remote {

namespace {

// Rejects empty, "." and "..", and any name holding '/', '\' or a NUL byte; the explicit length 3
// keeps the NUL in the search set.
bool PlainSegment(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) throw ENotFound(path);
  return resolved;
}

}  // namespace

std::string TThemeFiles::Find(const std::string& home, const std::string& shipped,
                              const std::string& language, const std::string& theme) {
  if (!PlainSegment(language)) return {};
  // The requested theme before Default, and for each name the home root before the shipped one; an
  // unusable theme name falls through to Default, and an empty root is skipped.
  for (const std::string& name : {theme, std::string("Default")}) {
    if (!PlainSegment(name)) continue;
    for (const std::string& root : {home, shipped}) {
      std::string dir = root + "/Docs/" + language + "/" + name;
      if (!root.empty() && IsDirectory(dir)) return dir;
    }
  }
  return {};
}

TThemeFiles::TThemeFiles(const std::string& directory) : root_(RealPath(directory)) {
  if (!IsDirectory(root_)) throw ENotFound(directory);
}

std::string TThemeFiles::Document(const std::string& requestPath) const {
  if (requestPath.empty() || requestPath.front() != '/') throw ENotFound(requestPath);
  // Decoded once: "%252e" stays "%2e", a name, never "." or "..".
  std::string relative = PercentDecode(requestPath.substr(1));
  // An empty rest picks index.html, then index.htm, each only if it is a regular file; otherwise
  // index.php, which Resolve refuses if it is missing.
  if (relative.empty()) {
    for (const char* index : {"index.html", "index.htm"}) {
      if (IsFile(root_ + "/" + index)) return Resolve(index);
    }
    relative = "index.php";
  }
  std::string path = Resolve(relative);
  // Checked on both the requested name and the real path, so a link to an .inc file is refused as
  // well.
  if (Extension(relative) == "inc" || Extension(path) == "inc") throw ENotFound(relative);
  return path;
}

std::string TThemeFiles::File(const std::string& relative) const {
  return Resolve(relative);
}

std::string TThemeFiles::Resolve(const std::string& relative) const {
  size_t start = 0;
  while (true) {
    size_t slash = relative.find('/', start);
    // With no slash left, substr takes the rest, so the last segment is checked too:
    // "css/site.css" checks "css" and "site.css", while "css/" and "css//a" fail on an empty
    // segment.
    if (!PlainSegment(relative.substr(start, slash - start))) throw ENotFound(relative);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string path = RealPath(root_ + "/" + relative);
  // Links may point anywhere: only what really lies below the theme is served.
  if (path.compare(0, root_.size() + 1, root_ + "/") != 0 || !IsFile(path)) {
    throw ENotFound(relative);
  }
  return path;
}

std::string TThemeFiles::Read(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ENotFound(path);
  std::string text;
  char buffer[65536];
  // The last short read still has gcount above zero, so its bytes are kept; a file of exactly
  // limit bytes is accepted, one more byte throws.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > limit) throw ENotFound(path + " is too large");
  }
  if (in.bad()) throw ENotFound(path);
  return text;
}

std::string TThemeFiles::Extension(const std::string& name) {
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  // Only a dot after the last slash counts: "a.d/x" gives "", and "Page.HTML" gives "html".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return LowerCase(name.substr(dot + 1));
}

std::string TThemeFiles::ContentType(const std::string& name) {
  std::string type = MediaTypeOfExtension(Extension(name));
  // Every text/ type gets a UTF-8 charset parameter appended.
  if (type.starts_with("text/")) type += "; charset=utf-8";
  return type;
}

}  // namespace remote
