#pragma once

#include <string>

namespace platform {

// Where Morvex keeps its files (options.xml, the log, the spool, the locks and the hand-over
// socket) and where it finds what it ships with. Every path is returned without a trailing
// slash.
class MorvexHome {
 public:
  // explicitHome (from --home) when given, else $MORVEX_HOME, else $XDG_DATA_HOME/morvex, else
  // $HOME/.local/share/morvex. Relative paths are made absolute.
  static std::string Resolve(const std::string& explicitHome);

  // Creates the directory and its missing parents (mode 0755). Throws std::system_error.
  static void Ensure(const std::string& home);

  // Gives a first start the shipped options.xml when the home has none. Returns whether the
  // home has an options.xml afterwards; throws std::system_error when copying fails.
  static bool Seed(const std::string& home, const std::string& resourcesDir);

  // $MORVEX_RESOURCES, else <prefix>/share/morvex beside the installed binary when it exists,
  // else the source tree's resources/ (a build that was not installed).
  static std::string ResourcesDir();

  // XDG_DOWNLOAD_DIR from user-dirs.dirs, else $HOME/Downloads.
  static std::string UserDownloadDir();
};

}  // namespace platform
