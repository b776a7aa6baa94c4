#pragma once

#include <string>

struct TCommandLine;

// `morvex --mirror URL`: a web project that copies a site for browsing offline, as
// `wget -m -k -p -np` does: it stays below the start address, fetches what pages embed and
// points the saved pages' links at the copy. Its project file lies in the mirror's folder, so
// `morvex --project FILE --update` refreshes the copy later.
class TMirrorProject {
 public:
  // Checks the mirror's options on the command line, reads a URL without a scheme as http and
  // names the project file (`line.project`): the site's folder name and ".mpf", in `line.dir`,
  // the current directory by default. Throws std::invalid_argument with a reason for the user.
  static void Prepare(TCommandLine& line);
  // Creates the folder and writes the project file named by Prepare; the controller must run.
  // Throws std::runtime_error with the reason, leaving a project file that exists alone.
  static void Write(const TCommandLine& line);
};
