/*
 * Starts and stops Xvfb by running xvfb.sh with a folder inside a private temp dir, and reads the
 * display name the script writes there.
 */
#include "support/XvfbServer.h"

#include <cstdlib>
#include <stdexcept>

// temp_ is declared before dir_, so its path exists when dir_ is built from it.
XvfbServer::XvfbServer(const std::string& serversDir)
    : serversDir_(serversDir), dir_(temp_.path() + "/xvfb") {
  if (std::system(Script("start").c_str()) != 0)
    throw std::runtime_error("Xvfb did not start: " + Script("start"));
  display_ = ReadFileText(dir_ + "/display");
  // Strips trailing line ends the script's file may hold.
  while (!display_.empty() && (display_.back() == '\n' || display_.back() == '\r'))
    display_.pop_back();
  // Needs ":" and at least one more character. The server is stopped first, because a constructor
  // that throws never runs the destructor.
  if (display_.size() < 2 || display_[0] != ':') {
    std::system(Script("stop").c_str());
    throw std::runtime_error("Xvfb wrote no display into " + dir_);
  }
}

XvfbServer::~XvfbServer() {
  Stop();
}

void XvfbServer::Stop() const {
  std::system(Script("stop").c_str());
}

std::string XvfbServer::Script(const std::string& command) const {
  // Single quotes keep paths with spaces as one shell word.
  return "'" + serversDir_ + "/xvfb.sh' " + command + " '" + dir_ + "'";
}

void XvfbServer::EnterSession(const std::string& home) const {
  // setenv changes this process, so programs started from here afterwards inherit the session.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", RuntimeDir().c_str(), 1);
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}
