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
  // From the login directory into the one that holds the file (or is listed).
  void EnterDirectory();

  const bool ascii_;
  std::unique_ptr<TFtpClient> client_;  // replaced only under connectionMutex_
  std::string url_;
  // Each a CWD argument, in order; "/" first when the URL asked for the root.
  std::vector<std::string> directories_;
  std::string fileName_;  // empty for a directory
  double remoteDate_ = 0;
};
