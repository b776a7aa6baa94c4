#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ClassDownThread.h"
#include "engine/NewsServer.h"

class TSDNntp;
class TNntpClient;

// The transfer of one news job: one article's body into the spool, or a group scan whose
// overview lines go to the job in batches; with its own retries. The connection comes from the
// pool for the job's project and server and goes back after each attempt that ended well.
class TSDNntpThread : public TDownThread {
 public:
  TSDNntpThread(int id, TSDNntp* record);
  ~TSDNntpThread() override;

 protected:
  void Execute() override;
  void CutConnection() override;
  TAttemptEnd Attempt() override;
  // Body lines are short: they cross to the main thread in chunks of at least this.
  size_t CommitThreshold() const override { return 1024; }
  void CommitChunk(std::string_view chunk) override;

 private:
  // Copies what the run needs from the job and the options; false without a job or server.
  bool TakeSettings();
  // What an attempt found in the group.
  enum class TFound { Data, Nothing, NothingNew };

  // The pooled connection for the server, opened when it is not; true when it was open.
  bool Open();
  // Back to the pool; a connection closed after an error is freed there.
  void GiveBack();
  // Closes the connection at once and lets it go.
  void Drop();
  // Selects the group; false when a pooled connection shows itself stale: its command failed,
  // its view of the group ends before an article this job knows of or before what it said the
  // time before, or it shows empty a group it never showed.
  bool SelectGroup(bool reused);
  // The newest article the job knows the group holds; below 1 when none.
  int64_t KnownArticle() const;
  TFound FetchArticle();
  TFound ScanGroup();
  // Hands the overview lines gathered so far to the job, one batch at a time across all news
  // threads.
  void HandOverBatch();
  // Logs an error of the attempt with its tag and keeps it as the reason; a refusal that asking
  // again cannot mend ends the retries.
  void Failure(const char* tag, const std::exception& e);

  std::unique_ptr<TNntpClient> client_;  // replaced only under connectionMutex_
  TNewsServer server_;
  std::string url_;
  std::string group_;
  std::string article_;  // the text after the group; empty for a group scan
  int tag_ = 0;          // the project the connection serves; 0 for none
  int timeout_ = 0;
  int cycleWait_ = 0;
  int64_t firstWanted_ = 0;
  std::vector<std::string> overview_;
  size_t batchSize_ = 0;
};

// Passes the overview batches of all news threads to the main thread one at a time.
std::mutex& NewsNotifyLock();
