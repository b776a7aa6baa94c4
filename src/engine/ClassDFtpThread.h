#pragma once

#include <atomic>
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
  // The record and part links are main-thread state, cut when the record lets the thread go.
  TSDFtpThread(int id, TSDFtp* record, TSPart* part, bool ascii);
  ~TSDFtpThread() override;

  void Abort() override;
  // Main thread: forget the record; nothing the thread still sends is applied.
  void Detach();
  TSPart* Part() const { return part_; }

  // Read by the record when the thread has ended (main thread).
  bool Failed = false;
  std::string LastError;

 protected:
  void Execute() override;
  void CommitChunk(std::string_view chunk) override;
  TCatSucker* Scheduler() override;
  size_t CommitThreshold() const override { return 1024; }

 private:
  // Copies what the transfer needs from the record and the options; false without a record.
  bool TakeSettings();
  // One attempt; true when it succeeded.
  bool FetchFile();
  bool ListDirectory();
  // Takes the URL's path (after the host and its "/") apart into directories_ and fileName_.
  void SplitUrlPath(const std::string& path);
  // From the login directory into the one that holds the file (or is listed).
  void EnterDirectory();
  // Main thread: a server that cannot resume sends the file from its start again.
  void RestartFromTheStart();

  TSDFtp* record_;
  TSPart* part_;
  const bool ascii_;
  std::unique_ptr<TFtpClient> client_;  // replaced only under clientMutex_
  std::mutex clientMutex_;
  std::atomic<int> retriesLeft_{0};
  int errorWait_ = 0;
  std::string url_;
  // Each a CWD argument, in order; "/" first when the URL asked for the root.
  std::vector<std::string> directories_;
  std::string fileName_;  // empty for a directory
  int64_t position_ = 0;  // where the next byte goes in the file
  double remoteDate_ = 0;
};
