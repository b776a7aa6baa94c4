#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ClassDownThread.h"
#include "engine/DownloadPart.h"

class TSDHttp;
class THttpClient;

// One part of an HTTP download, fetched with its own retries. Network work happens on the
// thread; everything that touches the record runs on the main thread.
class TSDHttpThread : public TDownThread {
 public:
  // `part` may be null for the probe. The record and part links are main-thread state, cut
  // when the record lets the thread go.
  TSDHttpThread(int id, TSDHttp* record, TSPart* part, bool resumable);
  ~TSDHttpThread() override;

  void Abort() override;
  // Main thread: forget the record; nothing the thread still sends is applied.
  void Detach();
  TSPart* Part() const { return part_; }

  // Read by the record when the thread has ended (main thread).
  bool Failed = false;
  // Where the server sent the request instead; the attempt ended there.
  std::string RedirectTarget;
  // The server answered a request for a range with the whole file.
  bool RangesIgnored = false;
  std::string SuggestedName;
  std::string LastError;

 protected:
  void Execute() override;
  void CommitChunk(std::string_view chunk) override;
  TCatSucker* Scheduler() override;

  // Takes a pooled connection and sets it up from the record and the options.
  void Connect();
  void ReleaseConnection();
  // The name a Content-Disposition header of the last reply suggests, or empty.
  std::string DispositionName() const;

  TSDHttp* record_;
  TSPart* part_;
  const bool resumable_;
  std::unique_ptr<THttpClient> client_;
  std::mutex clientMutex_;
  std::string url_;
  std::string fileName_;
  int bufferSize_ = 8192;
  // Set to -1 by Abort on the main thread.
  std::atomic<int> retries_{0};
  int errorWait_ = 0;
  // The current request's first byte, the next byte to write, the bytes still wanted from
  // start_ (0 for up to the end) and the last chunk written, rewound when an attempt fails.
  int64_t start_ = 0;
  int64_t position_ = 0;
  int64_t remaining_ = 0;
  int64_t lastChunk_ = 0;
};
