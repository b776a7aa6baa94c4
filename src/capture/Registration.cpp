/*
 * Registers the program with the desktop and the browsers. It writes native-messaging manifests
 * and their launcher script per browser family, a login autostart entry, and an application entry
 * with MIME types and defaults so project and NZB files open in it. The wanted state lives in the
 * options (MonitorExplorer, MonitorNetscape, LaunchWindows) and in the home's registry file
 * (OpenFiles and the answered flag). Start applies or only records the options, Answer stores the
 * first-run choices and applies them, and Follow later rewrites only what changed. Files are
 * written atomically and removed only when they carry this program's mark.
 */
#include "capture/Registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/ClassSucker.h"
#include "core/RegistryFile.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopOpen.h"
#include "platform/ExceptionText.h"

namespace fs = std::filesystem;

namespace {

// "0" when the user chose not to open project and NZB files with Morvex.
constexpr const char* kOpenFilesKey = "OpenFiles";

// Gives empty text when the file cannot be opened, so a missing file reads as empty.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A down arrow over a tray: the desktop's picture of Morvex.
constexpr const char* kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">\n"
    "  <rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"10\" fill=\"#1d5fa8\"/>\n"
    "  <path d=\"M26 12h12v20h9L32 48 17 32h9z\" fill=\"#fff\"/>\n"
    "  <rect x=\"14\" y=\"50\" width=\"36\" height=\"5\" fill=\"#fff\"/>\n"
    "</svg>\n";

}  // namespace

TSRegistration::TSRegistration(TSucker& sucker, std::string program, TDesktopFiles files)
    : sucker_(sucker), program_(std::move(program)), files_(std::move(files)) {}

TSRegistration TSRegistration::ForThisProgram(TSucker& sucker) {
  std::error_code error;
  return TSRegistration(sucker, fs::read_symlink("/proc/self/exe", error).string(),
                        TDesktopFiles::FromEnvironment());
}

void TSRegistration::Start() {
  // Only the default home rewrites the files once the question has been answered. Any other home
  // just records the options, so Follow acts only on later changes.
  if (AtDefaultHome() && !Unanswered()) {
    Apply();
    return;
  }
  const TSOptions& o = sucker_.Options;
  explorer_ = o.MonitorExplorer;
  netscape_ = o.MonitorNetscape;
  launch_ = o.LaunchWindows;
}

bool TSRegistration::Unanswered() const {
  return TRegistryFile(TRegistryFile::InHome(sucker_.Home()))
             .Read(TRegistryFile::kDesktopAnswered, "1") == "0";
}

void TSRegistration::Answer(const TDesktopChoices& choices) {
  const TRegistryFile registry(TRegistryFile::InHome(sucker_.Home()));
  registry.Write(kOpenFilesKey, choices.OpenFiles ? "1" : "0");
  registry.Write(TRegistryFile::kDesktopAnswered, "1");
  auto any = [this](bool firefox) {
    for (const TBrowser& browser : Browsers(firefox))
      if (Installed(browser)) return true;
    return false;
  };
  // A browser family is monitored only if the user wanted browsers and one of its browsers is
  // installed; when none is found, its flag is saved false.
  const bool chromium = choices.Browsers && any(false);
  const bool firefox = choices.Browsers && any(true);
  sucker_.ChangeOptions([&](TSOptions& o) {
    o.MonitorExplorer = chromium;
    o.MonitorNetscape = firefox;
    o.LaunchWindows = choices.StartAtLogin;
  });
  Apply();
}

bool TSRegistration::OpenFiles() const {
  // On unless the key holds "0", so a home that never answered opens files.
  return TRegistryFile(TRegistryFile::InHome(sucker_.Home())).Read(kOpenFilesKey, "1") != "0";
}

std::vector<TSRegistration::TBrowser> TSRegistration::Browsers(bool firefox) const {
  const std::string manifest = std::string("/") + kHostName + ".json";
  // The firefox list has one browser with manifests under ~/.mozilla. Browsers(false) has two,
  // both under the XDG config home.
  if (firefox)
    return {{"Firefox",
             {"firefox", "firefox-esr"},
             files_.UserHome + "/.mozilla",
             files_.UserHome + "/.mozilla/native-messaging-hosts" + manifest}};
  return {{"Chromium",
           {"chromium", "chromium-browser"},
           files_.ConfigHome + "/chromium",
           files_.ConfigHome + "/chromium/NativeMessagingHosts" + manifest},
          {"Google Chrome",
           {"google-chrome", "google-chrome-stable"},
           files_.ConfigHome + "/google-chrome",
           files_.ConfigHome + "/google-chrome/NativeMessagingHosts" + manifest}};
}

bool TSRegistration::Installed(const TBrowser& browser) const {
  std::error_code error;
  // A browser counts as installed when its settings folder exists or one of its programs is on
  // PATH.
  if (fs::is_directory(browser.SettingsDir, error)) return true;
  for (const std::string& program : browser.Programs)
    if (files_.OnPath(program)) return true;
  return false;
}

std::vector<std::string> TSRegistration::InstalledBrowsers() const {
  std::vector<std::string> names;
  for (const bool firefox : {false, true})
    for (const TBrowser& browser : Browsers(firefox))
      if (Installed(browser)) names.push_back(browser.Name);
  return names;
}

bool TSRegistration::AtDefaultHome() const {
  // The paths are compared after lexical normalisation, so "." and ".." components don't make the
  // same folder look different.
  return fs::path(sucker_.Home()).lexically_normal() ==
         fs::path(files_.DataHome + "/morvex").lexically_normal();
}

void TSRegistration::Apply() {
  const TSOptions& o = sucker_.Options;
  // Each setting is also recorded, so the next Follow starts from what was written.
  SetMonitorExplorer(explorer_ = o.MonitorExplorer);
  SetMonitorNetscape(netscape_ = o.MonitorNetscape);
  SetLaunchWindows(launch_ = o.LaunchWindows);
  SetOpenFiles(OpenFiles());
}

void TSRegistration::Follow() {
  const TSOptions& o = sucker_.Options;
  // Only a changed setting is rewritten; OpenFiles is not followed here.
  if (o.MonitorExplorer != explorer_) SetMonitorExplorer(explorer_ = o.MonitorExplorer);
  if (o.MonitorNetscape != netscape_) SetMonitorNetscape(netscape_ = o.MonitorNetscape);
  if (o.LaunchWindows != launch_) SetLaunchWindows(launch_ = o.LaunchWindows);
}

std::string TSRegistration::LauncherPath() const {
  return sucker_.Home() + "/morvex-capture-host";
}

std::string TSRegistration::HelperPath() const {
  // Beside morvex in a build tree, in <prefix>/lib/morvex once installed.
  const fs::path bin = fs::path(program_).parent_path();
  std::error_code error;
  if (fs::exists(bin / "morvex-capture", error)) return (bin / "morvex-capture").string();
  return (bin.parent_path() / "lib" / "morvex" / "morvex-capture").string();
}

bool TSRegistration::EnsureServer() {
  const std::string helper = HelperPath();
  if (access(helper.c_str(), X_OK) != 0) {
    sucker_.Log("Browser helper not found: " + helper + "; the browsers cannot hand links over");
    return false;
  }
  // The launcher is rewritten on each call with mode 0755. It execs the helper with this home and
  // program, and "$@" passes on whatever arguments the browser adds.
  return Write(LauncherPath(),
               "#!/bin/sh\n# Written by Morvex: the browsers' native-messaging host\nexec " +
                   TDesktopFiles::ShellQuoted(helper) + " --home " +
                   TDesktopFiles::ShellQuoted(sucker_.Home()) + " --morvex " +
                   TDesktopFiles::ShellQuoted(program_) + " \"$@\"\n",
               0755);
}

std::string TSRegistration::Manifest(bool firefox) const {
  const std::string allowed =
      firefox ? "  \"allowed_extensions\": [" + TDesktopFiles::JsonQuoted(kGeckoExtensionId) + "]\n"
              : "  \"allowed_origins\": [" +
                    TDesktopFiles::JsonQuoted(std::string("chrome-extension://") +
                                              kChromiumExtensionId + "/") +
                    "]\n";
  return "{\n  \"name\": \"" + std::string(kHostName) +
         "\",\n  \"description\": \"Morvex download manager\",\n  \"path\": " +
         TDesktopFiles::JsonQuoted(LauncherPath()) + ",\n  \"type\": \"stdio\",\n" + allowed +
         "}\n";
}

void TSRegistration::SetManifests(bool firefox, bool on) {
  for (const TBrowser& browser : Browsers(firefox)) {
    // Removed rather than emptied: an empty manifest would be broken JSON to the browser.
    if (!on) {
      // The quoted launcher path marks a manifest as ours; another program's manifest of the same
      // name is left.
      RemoveIfOurs(browser.Manifest, TDesktopFiles::JsonQuoted(LauncherPath()));
    } else if (Installed(browser) && EnsureServer()) {
      Write(browser.Manifest, Manifest(firefox));
    }
  }
}

void TSRegistration::SetMonitorExplorer(bool on) {
  SetManifests(false, on);
}

void TSRegistration::SetMonitorNetscape(bool on) {
  SetManifests(true, on);
}

std::string TSRegistration::ExecLine(const std::string& extra) const {
  std::string line = "Exec=" + TDesktopFiles::ExecQuoted(program_);
  // --home is added only for a non-default home.
  if (!AtDefaultHome()) line += " --home " + TDesktopFiles::ExecQuoted(sucker_.Home());
  return line + extra;
}

std::string TSRegistration::DesktopEntry(bool autostart) const {
  std::string entry =
      "[Desktop Entry]\nType=Application\nName=Morvex\nGenericName=Download Manager\n"
      "Comment=Download files over HTTP, FTP and NNTP\nIcon=morvex\nTerminal=false\n"
      "Categories=Network;FileTransfer;\n";
  if (autostart) return entry + ExecLine("") + "\n";
  // The application entry takes one file through %f and lists both MIME types; the autostart entry
  // has neither.
  return entry + ExecLine(" %f") + "\nMimeType=" + kProjectMimeType + ";" + kNzbMimeType + ";\n";
}

void TSRegistration::SetLaunchWindows(bool on) {
  const std::string path = files_.ConfigHome + "/autostart/morvex.desktop";
  if (on) {
    Write(path, DesktopEntry(true));
  } else {
    // The file is removed only if it holds this exact Exec line, program and home, so an entry of
    // another install stays.
    RemoveIfOurs(path, ExecLine("") + "\n");
  }
}

void TSRegistration::SetOpenFiles(bool on) {
  const std::string entry = files_.DataHome + "/applications/morvex.desktop";
  const std::string types = files_.DataHome + "/mime/packages/morvex.xml";
  if (!on) {
    // The entry is removed only when it holds its %f Exec line, and the types file only when it
    // names the project MIME type.
    RemoveIfOurs(entry, ExecLine(" %f") + "\n");
    RemoveIfOurs(types, kProjectMimeType);
    return;
  }
  // The && stops at the first failure: the types file is not written when the entry failed, and
  // nothing after it runs.
  const bool written =
      Write(entry, DesktopEntry(false)) &&
      Write(types,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"" +
                std::string(kProjectMimeType) +
                "\">\n    <comment>Morvex project</comment>\n"
                "    <glob pattern=\"*.mpf\"/>\n  </mime-type>\n</mime-info>\n");
  if (!written) return;
  Write(files_.DataHome + "/icons/hicolor/scalable/apps/morvex.svg", kIcon);
  // The MIME database update is started detached and not waited for; only a failed start is
  // logged.
  if (!platform::RunDetached({"update-mime-database", files_.DataHome + "/mime"}))
    sucker_.Log("Registration: update-mime-database could not be started");
  SetDefaults();
}

void TSRegistration::SetDefaults() {
  const std::string path = files_.ConfigHome + "/mimeapps.list";
  std::string text = Contents(path);
  // Each type is merged into the text left by the previous one, and the file is written once at
  // the end.
  for (const char* type : {kProjectMimeType, kNzbMimeType}) {
    const std::string key = std::string(type) + "=";
    const std::string wanted = key + "morvex.desktop;";
    std::istringstream in(text);
    std::string out;
    std::string line;
    bool inDefaults = false;
    bool done = false;
    bool sawDefaults = false;
    // Inside [Default Applications], the first line with the key becomes ours and later ones are
    // dropped. Without such a line, ours is inserted before the next header: "[Default
    // Applications]\nx/y=a.desktop;\n[Added Associations]\n" gets it after the x/y line.
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') {
        // Ours goes at the end of the section, before the next one starts.
        if (inDefaults && !done) {
          out += wanted + "\n";
          done = true;
        }
        inDefaults = line == "[Default Applications]";
        sawDefaults = sawDefaults || inDefaults;
      } else if (inDefaults && line.rfind(key, 0) == 0) {
        if (!done) out += wanted + "\n";
        done = true;
        continue;
      }
      out += line + "\n";
    }
    // Still undone when the section is last in the file or absent: the line is appended at the
    // end, under a new header only when no section was seen.
    if (!done) out += (sawDefaults ? "" : "[Default Applications]\n") + wanted + "\n";
    text = out;
  }
  // The file is written only when the text changed, so repeated calls leave mimeapps.list
  // untouched.
  if (text != Contents(path)) Write(path, text);
}

bool TSRegistration::Write(const std::string& path, const std::string& content, mode_t mode) {
  try {
    // Missing parent folders are created first; an exception from either step is logged and
    // answered false.
    fs::create_directories(fs::path(path).parent_path());
    platform::WriteFileAtomic(path, content, false, mode);
    return true;
  } catch (const std::exception& e) {
    sucker_.Log("Registration: " + platform::ExceptionText(e));
    return false;
  }
}

void TSRegistration::RemoveIfOurs(const std::string& path, const std::string& mark) {
  std::error_code error;
  // A missing file, or one without the mark, is left alone; a failed removal is only logged.
  if (!fs::exists(path, error) || Contents(path).find(mark) == std::string::npos) return;
  if (!fs::remove(path, error))
    sucker_.Log("Registration: cannot remove " + path + ": " + error.message());
}
