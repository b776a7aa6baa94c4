#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ClassDownThread.h"
#include "engine/DownloadPart.h"

class TSDFtp;
class TFtpClient;

// The transfer of one FTP download: the file from the part's position on, or the listing of a
// directory, with its own retries. Network work happens on the thread; everything that touches
// the record runs on the main thread.
class TSDFtpThread : public TDownThread {
 public:
  TSDFtpThread(int id, TSDFtp* record, TSPart* part, bool ascii);
  ~TSDFtpThread() override;

 protected:
  void Execute() override;
  void CutConnection() override;
  TAttemptEnd Attempt() override;
  size_t CommitThreshold() const override { return 1024; }

 private:
  // Copies what the transfer needs from the record and the options; false without a record.
  bool TakeSettings();
  // One attempt each; true when it succeeded.
  bool FetchFile();
  bool ListDirectory();
  // Takes the URL's path (after the host and its "/") apart into directories_ and fileName_.
  void SplitUrlPath(const std::string& path);
  // A logged-in connection in the directory that holds the file (or is listed): the one the
  // pool gave, when it still answers, else a new login.
  void Open();
  // From the login directory into the one that holds the file (or is listed).
  void EnterDirectory();
  // A connection of a project download waits in the pool for its next file; others close.
  void ReleaseClient(bool succeeded);

  const bool ascii_;
  std::unique_ptr<TFtpClient> client_;  // replaced only under connectionMutex_
  std::string url_;
  // Each a CWD argument, in order; "/" first when the URL asked for the root.
  std::vector<std::string> directories_;
  std::string fileName_;  // empty for a directory
  double remoteDate_ = 0;
  // From the listing that queued the file; -1 when the server is asked.
  int64_t listedSize_ = -1;
  double listedDate_ = 0;
  // Pooling: the project (0: none), the server and login, the login directory (empty: not
  // known, the connection is not pooled), where the connection stands, and whether it came from
  // the pool and has not been tried yet.
  int tag_ = 0;
  std::string poolKey_;
  std::string loginDir_;
  std::vector<std::string> at_;
  bool reused_ = false;
};
