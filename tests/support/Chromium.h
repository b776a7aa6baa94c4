#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Headless Chromium for the browser-facing tests (the extension, the remote administration).
inline constexpr const char* kChromium = "/usr/bin/chromium";

// The apt error when chromium is missing and cannot be installed; empty when it is there.
std::string InstallChromium(const std::string& logPath);

// Chromium driven over --remote-debugging-pipe: it reads commands on its fd 3 and writes answers
// and events on its fd 4, each a JSON text ended by a NUL. Its own process group, killed whole
// at destruction.
class Chromium {
 public:
  Chromium(const std::vector<std::string>& args, const std::string& log);
  ~Chromium();
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  // The answer to one command (its whole JSON text), or empty after `timeout`.
  std::string Call(const std::string& method, const std::string& params,
                   const std::string& session = "",
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // The value of a string member in a CDP answer (no escapes expected).
  static std::string Member(const std::string& json, const std::string& name, size_t from = 0);

  // Runs JavaScript in a target (awaiting a promise) and returns the answer's text.
  std::string Evaluate(const std::string& session, const std::string& expression);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  int nextId_ = 1;
  std::string buffer_;
};
