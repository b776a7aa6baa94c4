#pragma once

#include <string>

// Where the desktop and the browsers look for what Morvex registers (the XDG base directories;
// relative values are ignored, as the XDG rules say), and the quoting each file format needs.
struct TDesktopFiles {
  std::string ConfigHome;  // $XDG_CONFIG_HOME, else ~/.config
  std::string DataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::string UserHome;    // $HOME
  std::string Path;        // $PATH: where installed programs are found

  static TDesktopFiles FromEnvironment();

  // An executable of that name is in a folder of Path.
  bool OnPath(const std::string& program) const;

  // A JSON string, quotes included.
  static std::string JsonQuoted(const std::string& text);
  // One argument of a .desktop Exec line.
  static std::string ExecQuoted(const std::string& arg);
  // One word of a POSIX shell command.
  static std::string ShellQuoted(const std::string& arg);
};
