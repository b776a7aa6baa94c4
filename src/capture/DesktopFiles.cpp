/*
 * Reads the user's home, XDG config and data folders and PATH from the environment, and quotes
 * text for the three formats that registration writes: JSON strings, .desktop Exec arguments and
 * POSIX shell words. The quoting helpers are static and do not depend on the environment or on
 * each other.
 */
#include "capture/DesktopFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// An unset, empty or relative value (one not starting with '/') gives fallback instead.
std::string Absolute(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : fallback;
}

}  // namespace

TDesktopFiles TDesktopFiles::FromEnvironment() {
  TDesktopFiles files;
  const char* home = std::getenv("HOME");
  files.UserHome = home ? home : "";
  files.ConfigHome = Absolute("XDG_CONFIG_HOME", files.UserHome + "/.config");
  files.DataHome = Absolute("XDG_DATA_HOME", files.UserHome + "/.local/share");
  const char* path = std::getenv("PATH");
  files.Path = path ? path : "";
  return files;
}

bool TDesktopFiles::OnPath(const std::string& program) const {
  // Looping while start <= Path.size() also visits the field after a trailing colon.
  // "/bin::/usr/bin" gives "/bin", "" and "/usr/bin", and the empty field is skipped, so the
  // current folder is never searched. An empty Path runs once with an empty field and answers
  // false.
  for (size_t start = 0; start <= Path.size();) {
    const size_t end = std::min(Path.find(':', start), Path.size());
    const std::string dir = Path.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string TDesktopFiles::JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string TDesktopFiles::ExecQuoted(const std::string& arg) {
  // Inside the quotes `"`, `` ` ``, `$` and `\` are escaped with a backslash, and the value as a
  // whole is a string in which a backslash is written twice; `%` stands for itself as "%%".
  std::string out = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$') {
      // Two backslashes are written: one escapes the character inside the quotes, and that one is
      // itself doubled for the string, so `a$b` becomes "a\\$b".
      out += "\\\\";
      out += c;
    } else if (c == '\\') {
      out += "\\\\\\\\";
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string TDesktopFiles::ShellQuoted(const std::string& arg) {
  std::string out = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's gives
  // 'it'\''s'.
  for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
