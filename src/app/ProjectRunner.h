#pragma once

#include <string>
#include <vector>

#include "app/CommandLine.h"

class TSucker;
class TSDownload;
class TSProject;

// `morvex --project FILE.mpf`: reopens the project (Terminate Capture, or a search for updates
// or retry of broken links), runs it to its end with one progress line, writes the exports and
// reports every failed download.
class TProjectRunner {
 public:
  TProjectRunner(TSucker& sucker, const TCommandLine& line);
  // The exit status: 0 when the project ended done and no download failed.
  int Run();
  // Ends the run early (a signal): transfers stop, the file is saved, a later run continues.
  void Stop();

 private:
  // Why the project cannot run at all under the options; empty when it can.
  std::string LimitRefusal(const TSProject& project) const;
  void Finished(TSProject& project);
  void Export(TSProject& project);
  void Tick();
  void Draw(bool final);

  TSucker& sucker_;
  TCommandLine line_;
  bool terminal_;
  int projectId_ = 0;
  bool done_ = false;
  bool stopped_ = false;
  int lastDrawnFiles_ = -1;
  std::vector<std::string> failures_;
  std::vector<std::string> skipped_;
  std::vector<std::string> exportErrors_;
};
