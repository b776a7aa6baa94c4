#pragma once

#include <string>

// What a URL typed on the command line means: the user asked for it, so it is read the way
// wget reads one and handed over as a request the monitoring rules do not judge.
class TTypedUrl {
 public:
  // The URL with a scheme: "host/path", "host:8080/f" or "127.0.0.1/f" read as http://, a host
  // named "ftp.*" as ftp://. Text with a scheme, or that names no host, is returned unchanged.
  static std::string Complete(const std::string& text);
  // An argument of --once: an NZB file stays a file name, anything else is completed.
  static std::string OnceArg(const std::string& arg);
  // The text of --send: a URL is completed; the forms of the browser's menu ("#", "$", "!")
  // go as they are.
  static std::string SendText(const std::string& text);
  // What an argument is handed over as: an existing file by its absolute path (a project or an
  // NZB file), a project or NZB name as given, anything else as a download request: "#" and
  // the completed URL in quotes, without a page, which the running instance always adds.
  static std::string HandOverText(const std::string& arg);
};
