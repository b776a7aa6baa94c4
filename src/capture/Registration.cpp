#include "capture/Registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/ClassSucker.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopOpen.h"
#include "platform/ExceptionText.h"

namespace fs = std::filesystem;

namespace {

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

void TSRegistration::Apply() {
  const TSOptions& o = sucker_.Options;
  SetMonitorExplorer(explorer_ = o.MonitorExplorer);
  SetMonitorNetscape(netscape_ = o.MonitorNetscape);
  SetLaunchWindows(launch_ = o.LaunchWindows);
  AssociateProjects();
}

void TSRegistration::Follow() {
  const TSOptions& o = sucker_.Options;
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

void TSRegistration::SetMonitorExplorer(bool on) {
  const std::string name = std::string("/NativeMessagingHosts/") + kHostName + ".json";
  for (const char* browser : {"/chromium", "/google-chrome"}) {
    const std::string path = files_.ConfigHome + browser + name;
    if (!on) {
      RemoveIfOurs(path, TDesktopFiles::JsonQuoted(LauncherPath()));
    } else if (EnsureServer()) {
      Write(path, Manifest(false));
    }
  }
}

void TSRegistration::SetMonitorNetscape(bool on) {
  const std::string path =
      files_.UserHome + "/.mozilla/native-messaging-hosts/" + kHostName + ".json";
  // Removed rather than emptied: an empty manifest would be broken JSON to Firefox.
  if (!on) {
    RemoveIfOurs(path, TDesktopFiles::JsonQuoted(LauncherPath()));
  } else if (EnsureServer()) {
    Write(path, Manifest(true));
  }
}

std::string TSRegistration::ExecLine(const std::string& extra) const {
  std::string line = "Exec=" + TDesktopFiles::ExecQuoted(program_);
  const std::string defaultHome = files_.DataHome + "/morvex";
  if (fs::path(sucker_.Home()).lexically_normal() != fs::path(defaultHome).lexically_normal())
    line += " --home " + TDesktopFiles::ExecQuoted(sucker_.Home());
  return line + extra;
}

std::string TSRegistration::DesktopEntry(bool autostart) const {
  std::string entry =
      "[Desktop Entry]\nType=Application\nName=Morvex\nGenericName=Download Manager\n"
      "Comment=Download files over HTTP, FTP and NNTP\nIcon=morvex\nTerminal=false\n"
      "Categories=Network;FileTransfer;\n";
  if (autostart) return entry + ExecLine("") + "\n";
  return entry + ExecLine(" %f") + "\nMimeType=" + kProjectMimeType + ";\n";
}

void TSRegistration::SetLaunchWindows(bool on) {
  const std::string path = files_.ConfigHome + "/autostart/morvex.desktop";
  if (on) {
    Write(path, DesktopEntry(true));
  } else {
    RemoveIfOurs(path, ExecLine("") + "\n");
  }
}

void TSRegistration::AssociateProjects() {
  const bool written =
      Write(files_.DataHome + "/applications/morvex.desktop", DesktopEntry(false)) &&
      Write(files_.DataHome + "/mime/packages/morvex.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"" +
                std::string(kProjectMimeType) +
                "\">\n    <comment>Morvex project</comment>\n"
                "    <glob pattern=\"*.mpf\"/>\n  </mime-type>\n</mime-info>\n");
  if (!written) return;
  Write(files_.DataHome + "/icons/hicolor/scalable/apps/morvex.svg", kIcon);
  if (!platform::RunDetached({"update-mime-database", files_.DataHome + "/mime"}))
    sucker_.Log("Registration: update-mime-database could not be started");
  SetDefaultForProjects();
}

void TSRegistration::SetDefaultForProjects() {
  const std::string path = files_.ConfigHome + "/mimeapps.list";
  const std::string key = std::string(kProjectMimeType) + "=";
  const std::string wanted = key + "morvex.desktop;";
  std::istringstream in(Contents(path));
  std::string out;
  std::string line;
  bool inDefaults = false;
  bool done = false;
  bool sawDefaults = false;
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
  if (!done) out += (sawDefaults ? "" : "[Default Applications]\n") + wanted + "\n";
  if (out != Contents(path)) Write(path, out);
}

bool TSRegistration::Write(const std::string& path, const std::string& content, mode_t mode) {
  try {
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
  if (!fs::exists(path, error) || Contents(path).find(mark) == std::string::npos) return;
  if (!fs::remove(path, error))
    sucker_.Log("Registration: cannot remove " + path + ": " + error.message());
}
