#pragma once

#include <string>
#include <vector>

// The modes and their options are listed in Help().
struct TCommandLine {
  // --help (-h) and --version (-V) answer alone, whatever else the line holds.
  bool help = false;
  bool version = false;
  std::string home;
  bool headless = false;
  bool once = false;
  bool send = false;
  std::string dir;
  std::vector<std::string> args;
  // A headless run of one project file.
  std::string project;
  bool update = false;
  bool retry = false;
  std::vector<std::string> exportLinks;
  std::vector<std::string> exportEmails;
  std::vector<std::string> exportFiles;
  // The saved copy of a web project as one MHTML file.
  std::vector<std::string> exportMhtml;
  // Reads the remote administration's password from standard input, stores it and exits.
  bool setRemotePassword = false;
  // Opens the options dialog: in the running instance, or once the window is open.
  bool options = false;
  // A site copied as a web project (TMirrorProject), and how many links deep, as given.
  std::string mirror;
  std::string depth;
  // For this run only, not saved: tries per download (0: the options' own), the wait between
  // tries in seconds (-1: the options' own), a CA file trusted as SSL_CERT_FILE would be.
  int tries = 0;
  int retryWait = -1;
  std::string caCertificate;

  // Throws std::invalid_argument with a message fit for the user.
  static TCommandLine Parse(const std::vector<std::string>& argv);
  // Every mode with its options and an example; help2man makes the manual page of it.
  static const char* Help();
  // What a refused command line prints after its reason.
  static const char* Hint();
};
