#pragma once

#include <string>
#include <vector>

#include "news/BinaryHost.h"

class TSucker;
class TSProject;

// The extraction thread: reads the article files of one binary in part order through the line
// machine, deletes each once read, and writes the decoded files into the output directory. It
// crosses to the main thread only to choose an output and to record a finished file. It frees
// itself; the controller counts the live ones so that nothing outlives the state it reports to.
class TSNntpBinaries : public TBinaryHost {
 public:
  // Starts at once. project: the news project the articles belong to (it outlives its running
  // extractions), or null for standalone downloads.
  static void Start(TSucker& sucker, std::vector<std::string> files, std::string outputDir,
                    std::string sourceUrl, TSProject* project);
  static int LiveCount();

  // An article file larger than this is not read: no post comes near it.
  static constexpr int64_t kMaxArticleBytes = 256LL * 1024 * 1024;

  std::string OpenOutput(const std::string& name) override;
  void Finished(TBinaryResult& result) override;

 private:
  TSNntpBinaries(TSucker& sucker, std::vector<std::string> files, std::string outputDir,
                 std::string sourceUrl, TSProject* project);
  void Run();
  // Main thread.
  void Record(const TBinaryResult& result);

  TSucker& sucker_;
  std::vector<std::string> files_;
  std::string outputDir_;
  std::string sourceUrl_;
  TSProject* project_;
  std::string lastRecorded_;
};
