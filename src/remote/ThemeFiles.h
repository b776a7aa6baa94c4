#pragma once

#include <stdexcept>
#include <string>

namespace remote {

// A document or theme file that is missing, or may not be served: answered 404.
class ENotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The files of one theme directory. Nothing outside it is ever named: every path is checked
// segment by segment and then by its real location, links resolved.
class TThemeFiles {
 public:
  // "<root>/Docs/<language>/<theme>", the user's home first, then the shipped resources; the
  // theme "Default" when `theme` exists in neither. Empty when there is no theme at all. Names
  // that are not a single plain segment count as missing.
  static std::string Find(const std::string& home, const std::string& shipped,
                          const std::string& language, const std::string& theme);

  // Throws ENotFound when the directory does not exist.
  explicit TThemeFiles(const std::string& directory);

  // The real path of the file a request path names (still percent-encoded, without its query);
  // "/" gives index.html, else index.htm, else index.php. ".inc" files are never documents.
  std::string Document(const std::string& requestPath) const;
  // The real path of a file a template names (INCLUDE, NORMAL, EMPTY), relative to the theme.
  std::string File(const std::string& relative) const;

  // The whole file; ENotFound when it cannot be read or is larger than `limit`.
  static std::string Read(const std::string& path, size_t limit);
  // The extension without its dot, in lower case.
  static std::string Extension(const std::string& name);
  static std::string ContentType(const std::string& name);

 private:
  std::string Resolve(const std::string& relative) const;

  std::string root_;  // real path, without a trailing "/"
};

}  // namespace remote
