#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "news/NzbJob.h"

class TSucker;
class TSDownload;

// `morvex --once`: downloads the given URLs (or finishes what the lists hold) with the normal
// engine, shows one progress line per download, and ends when every download has ended and
// the binaries its news articles completed are decoded (one line per decoded file).
class TOnceRunner {
 public:
  // `resume` is the command that finishes what an interrupted run leaves.
  TOnceRunner(TSucker& sucker, std::vector<std::string> urls, std::string dir,
              std::string resume = "morvex --once");
  // Runs the main loop until every download has ended; the exit status: 0 when all are done.
  int Run();
  // Ends the run early (a signal): transfers stop and resume at the next run, which the run
  // names as it ends.
  void Interrupt();
  void Stop();
  ~TOnceRunner();

 private:
  struct Tracked {
    std::string url;
    std::string name;
    uint8_t status = 0;
    std::string error;
    int64_t size = 0;
    int retries = 0;  // the retries printed
    bool announced = false;
    // The option that keeps this waiting download from ever starting (its limit is 0).
    std::string blockedBy;
  };
  // A file decoded from news articles.
  struct Decoded {
    std::string path;
    int64_t size = 0;
    std::string incomplete;
  };

  void Queue();
  // The NZB files among the arguments become jobs (or, with no argument, those the spool
  // holds unfinished); they run one after another on a thread of their own.
  void QueueNzbs(bool resume);
  void ReportNzbs() const;
  void Track(TSDownload& download);
  void Tick();
  void EndWhenFinished();
  bool Finished() const;
  // Still to end: neither ended nor paused nor kept from starting by a limit of 0.
  static bool Open(const Tracked& tracked);
  void Draw();
  // One line of its own (a retry), above the progress lines of a terminal.
  void PrintAbove(const std::string& line);
  void Report() const;
  // Whether a download or a file of the NZB jobs is left unfinished.
  bool Unfinished() const;
  std::string Line(const Tracked& tracked, TSDownload* live) const;
  // The option that limits how many downloads of this record's kind run at once.
  const char* LimitOption(const TSDownload& download) const;

  TSucker& sucker_;
  std::vector<std::string> urls_;
  std::string dir_;
  std::string resume_;
  bool interrupted_ = false;
  bool terminal_;
  std::map<std::string, Tracked> tracked_;  // by download identifier
  size_t openCount_ = 0;                    // of the tracked that are Open
  std::vector<std::string> order_;
  std::vector<std::string> refused_;
  std::vector<Decoded> decoded_;
  int drawnLines_ = 0;
  std::string savedDir_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<TNzbJob>> nzbJobs_;
  std::vector<std::string> nzbErrors_;
  std::thread nzbThread_;
  bool nzbDone_ = true;
};
