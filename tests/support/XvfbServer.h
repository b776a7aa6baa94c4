#pragma once

#include <string>

#include "support/TempDir.h"

// The Xvfb of tests/servers/xvfb.sh, started for one test and stopped when the object goes.
// Pass MORVEX_TEST_SERVERS as serversDir.
class XvfbServer {
 public:
  explicit XvfbServer(const std::string& serversDir);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // A private 0700 directory for XDG_RUNTIME_DIR.
  std::string RuntimeDir() const { return dir_ + "/xdg"; }
  // Points this process's desktop session (HOME, the XDG folders under it, DISPLAY, Qt's xcb
  // platform) at `home` and this server, so programs started from here use them.
  void EnterSession(const std::string& home) const;
  // Ends the server now, as a session's end does; the destructor then has nothing to stop.
  void Stop() const;

 private:
  std::string Script(const std::string& command) const;

  TempDir temp_;
  std::string serversDir_;
  std::string dir_;
  std::string display_;
};
