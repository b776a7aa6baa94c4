#pragma once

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
  // `part` is null for the probe.
  TSDHttpThread(int id, TSDHttp* record, TSPart* part, bool resumable);
  ~TSDHttpThread() override;

  // Read by the record when the thread has ended (main thread).
  // Where the server sent the request instead; the attempt ended there.
  std::string RedirectTarget;
  // The server answered a request for a range with the whole file.
  bool RangesIgnored = false;
  std::string SuggestedName;
  // Cookies the server set, as sent; one without a "domain=" attribute gets the host it came
  // from, so that the project can send it again.
  std::vector<std::string> NewCookies;

 protected:
  void Execute() override;
  void CutConnection() override;
  TAttemptEnd Attempt() override;

  // Takes a pooled connection and sets it up from the record and the options.
  void Connect();
  void ReleaseConnection();
  // The name a Content-Disposition header of the last reply suggests, or empty.
  std::string DispositionName() const;

  const bool resumable_;
  std::unique_ptr<THttpClient> client_;
  std::string url_;
  std::string fileName_;
  int bufferSize_ = 8192;
  int64_t start_ = 0;  // where the part started: a stream without ranges restarts there
};
