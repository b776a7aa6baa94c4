#pragma once

#include <sys/types.h>

#include <string>

#include "capture/DesktopFiles.h"

class TSucker;

// Morvex's entries with the browsers and the desktop: the native-messaging manifests that let
// the extension reach the browser helper (MonitorExplorer: Chromium and Chrome; MonitorNetscape:
// Firefox), the autostart entry (LaunchWindows), and the application entry with the project
// file type. Switching off removes only files that name this home's launcher or this program;
// every write is atomic, and every error is logged and otherwise ignored.
class TSRegistration {
 public:
  // The extension's identities, fixed by its manifest (the "key" and the gecko id).
  static constexpr const char* kChromiumExtensionId = "fbhbninmpeijnhbcjpjibiakdnfiomfj";
  static constexpr const char* kGeckoExtensionId = "capture@morvex.app";
  static constexpr const char* kHostName = "morvex.capture";
  static constexpr const char* kProjectMimeType = "application/x-morvex-project";

  // `program` is the morvex executable; the helper is looked for beside it, then in
  // ../lib/morvex where an installed morvex has it.
  TSRegistration(TSucker& sucker, std::string program, TDesktopFiles files);

  // The registration of the running morvex, with the desktop's directories of the environment.
  static TSRegistration ForThisProgram(TSucker& sucker);

  // What a start writes, in order: the manifests, the autostart entry, the project files.
  void Apply();
  // After a change of the options: the setters of those that changed since the last call.
  void Follow();
  void SetMonitorExplorer(bool on);
  void SetMonitorNetscape(bool on);
  void SetLaunchWindows(bool on);
  void AssociateProjects();

  // The script the manifests name: it runs the helper for this home and program.
  std::string LauncherPath() const;
  std::string HelperPath() const;

 private:
  // Writes the launcher when the helper is there; false (and a log line) when it is missing.
  bool EnsureServer();
  // The .desktop Exec line: the program, --home when not the default home, then `extra`.
  std::string ExecLine(const std::string& extra) const;
  std::string DesktopEntry(bool autostart) const;
  std::string Manifest(bool firefox) const;
  // Writes a file atomically (with its directories); false after logging a failure.
  bool Write(const std::string& path, const std::string& content, mode_t mode = 0644);
  // Removes path when it holds `mark`: a file of the same name that is not ours stays.
  void RemoveIfOurs(const std::string& path, const std::string& mark);
  void SetDefaultForProjects();

  TSucker& sucker_;
  std::string program_;
  TDesktopFiles files_;
  bool explorer_ = false, netscape_ = false, launch_ = false;
};
