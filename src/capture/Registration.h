#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "capture/DesktopFiles.h"

class TSucker;

// What a new home's first window asks before anything is written outside the home.
struct TDesktopChoices {
  bool StartAtLogin = false;
  bool Browsers = true;   // the manifests of the browsers installed here
  bool OpenFiles = true;  // project and NZB files open with Morvex
};

// Morvex's entries with the browsers and the desktop: the native-messaging manifests that let
// the extension reach the browser helper (MonitorExplorer: Chromium and Chrome; MonitorNetscape:
// Firefox; only for the browsers installed), the autostart entry (LaunchWindows), and the
// application entry (menu entry, icon) with the project and NZB file types. A start registers
// only the default home, and only once its first-run questions are answered; another home
// registers only what its options dialog switches. Switching off removes only files that name
// this home's launcher or this program; every write is atomic, and every error is logged and
// otherwise ignored.
class TSRegistration {
 public:
  // The extension's identities, fixed by its manifest (the "key" and the gecko id).
  static constexpr const char* kChromiumExtensionId = "fbhbninmpeijnhbcjpjibiakdnfiomfj";
  static constexpr const char* kGeckoExtensionId = "capture@morvex.app";
  static constexpr const char* kHostName = "morvex.capture";
  static constexpr const char* kProjectMimeType = "application/x-morvex-project";
  static constexpr const char* kNzbMimeType = "application/x-nzb";

  // `program` is the morvex executable; the helper is looked for beside it, then in
  // ../lib/morvex where an installed morvex has it.
  TSRegistration(TSucker& sucker, std::string program, TDesktopFiles files);

  // The registration of the running morvex, with the desktop's directories of the environment.
  static TSRegistration ForThisProgram(TSucker& sucker);

  // A window's start: the default home's registration once its questions are answered (Apply);
  // otherwise nothing is written and Follow acts on later changes only.
  void Start();
  // The first-run questions of this home wait for their answer.
  bool Unanswered() const;
  // Keeps the answer (the options, the file types' choice), then applies it.
  void Answer(const TDesktopChoices& choices);
  // The names of the browsers installed here (their program on PATH or their settings folder).
  std::vector<std::string> InstalledBrowsers() const;
  bool AtDefaultHome() const;

  // What a registering start writes, in order: the manifests, the autostart entry, the file
  // types.
  void Apply();
  // After a change of the options: the setters of those that changed since the last call.
  void Follow();
  void SetMonitorExplorer(bool on);
  void SetMonitorNetscape(bool on);
  void SetLaunchWindows(bool on);
  void SetOpenFiles(bool on);

  // The script the manifests name: it runs the helper for this home and program.
  std::string LauncherPath() const;
  std::string HelperPath() const;

 private:
  struct TBrowser {
    const char* Name;
    std::vector<std::string> Programs;
    std::string SettingsDir;
    std::string Manifest;  // where its manifest goes
  };
  std::vector<TBrowser> Browsers(bool firefox) const;
  bool Installed(const TBrowser& browser) const;
  // Writes or removes the manifests of the Chromium family or of Firefox.
  void SetManifests(bool firefox, bool on);
  bool OpenFiles() const;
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
  void SetDefaults();

  TSucker& sucker_;
  std::string program_;
  TDesktopFiles files_;
  bool explorer_ = false, netscape_ = false, launch_ = false;
};
