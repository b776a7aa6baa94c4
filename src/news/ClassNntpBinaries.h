#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "news/BinaryHost.h"

class TBinaryLineMachine;
class TSucker;
class TSProject;

// What ties a running extraction to its news project: the project waits for the ones still
// running before it goes, and cuts the tie of one that outlives the wait.
struct TExtractionTie {
  TSProject* Project = nullptr;  // read and cleared on the main thread only
  // Runs on the main thread once the extraction no longer reaches the project.
  std::function<void()> OnEnded;
  std::atomic<bool> Ended{false};
};

// The extraction thread: reads the article files of one binary in part order through the line
// machine, deletes each once read, and writes the decoded files into the output directory. It
// crosses to the main thread only to choose an output and to record a finished file. It frees
// itself; the controller counts the live ones so that nothing outlives the state it reports to.
class TSNntpBinaries : public TBinaryHost {
 public:
  // Starts at once. project: the news project the articles belong to, or null for standalone
  // downloads; the project keeps the tie while the extraction runs. textName: the name under
  // which a lone article holding no encoded file is kept in the output directory before it
  // leaves the spool like the others; empty keeps such an article in the spool, the only copy
  // of what a standalone download fetched.
  static std::shared_ptr<TExtractionTie> Start(TSucker& sucker, std::vector<std::string> files,
                                               std::string outputDir, std::string sourceUrl,
                                               TSProject* project, std::string textName);
  static int LiveCount();

  // An article file larger than this is not read: no post comes near it.
  static constexpr int64_t kMaxArticleBytes = 256LL * 1024 * 1024;

  std::string OpenOutput(const std::string& name) override;
  void Finished(TBinaryResult& result) override;

 private:
  TSNntpBinaries(TSucker& sucker, std::vector<std::string> files, std::string outputDir,
                 std::string sourceUrl, std::string textName, std::shared_ptr<TExtractionTie> tie);
  void Run();
  // One article's file: decoded, or kept as text; true when it may leave the spool.
  bool Take(TBinaryLineMachine& machine, const std::string& body, int count);
  // Writes the article as a text file of its own and records it.
  void KeepText(const std::string& body);
  // Main thread.
  void Record(const TBinaryResult& result);

  TSucker& sucker_;
  std::vector<std::string> files_;
  std::string outputDir_;
  std::string sourceUrl_;
  std::string textName_;
  std::shared_ptr<TExtractionTie> tie_;
  std::string lastRecorded_;
};
