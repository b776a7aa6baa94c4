#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ClassDownThread.h"
#include "engine/DownloadPart.h"

class TSDHttp;
class THttpClient;
struct TFoundLinks;

// What the first reply of a download tells about its file, judged before its body is written.
struct THttpProbed {
  int64_t Size = 0;  // 0: unknown
  double Date = 0;
  bool Resumable = false;
  std::string SuggestedName;
};

// One part of an HTTP download, fetched with its own retries. Network work happens on the
// thread; everything that touches the record runs on the main thread.
// A probing thread fetches a download's first part without knowing its size: its GET asks for
// "bytes=0-", and the record judges the reply's head (size, date, ranges, suggested name) before
// a byte of the body is written, then makes it the one part or the first of several.
class TSDHttpThread : public TDownThread {
 public:
  TSDHttpThread(int id, TSDHttp* record, TSPart* part, bool resumable, bool probing = false);
  ~TSDHttpThread() override;

  // A probing thread whose first reply has not been judged yet.
  bool Probing() const { return !judged_; }
  // The first reply was a 404 (probing threads only).
  bool NotFound = false;

  // Read by the record when the thread has ended (main thread).
  // Where the server sent the request instead; the attempt ended there.
  std::string RedirectTarget;
  // The server answered a request for a range with the whole file.
  bool RangesIgnored = false;
  std::string SuggestedName;
  // Cookies the server set, as sent; one without a "domain=" attribute gets the host it came
  // from, so that the project can send it again.
  std::vector<std::string> NewCookies;
  // The links of the whole file this thread fetched, for a project that crawls them.
  std::shared_ptr<const TFoundLinks> FoundLinks;

 protected:
  void Prepare() override;
  void Execute() override;
  void CutConnection() override;
  TAttemptEnd Attempt() override;

  // Main thread, from Prepare: takes a pooled connection and sets it up from the record and
  // the options.
  void Connect();
  void ReleaseConnection();
  // The name a Content-Disposition header of the last reply suggests, or empty.
  std::string DispositionName() const;

  enum class TJudged { Stop, Go, OwnRange };
  // Hands the reply's head to the record: the transfer stops, goes on, or (the file was split)
  // asks for its own part's bytes only.
  TJudged Judge();

  bool resumable_;
  bool judged_ = false;
  // The server refused "bytes=0-" (416, an empty file): the probe asks without a range.
  bool rangeRefused_ = false;
  std::unique_ptr<THttpClient> client_;
  std::string url_;
  std::string fileName_;
  // Where the bytes are written until the download is done.
  std::string partPath_;
  int bufferSize_ = 8192;
  int64_t start_ = 0;  // where the part started: a stream without ranges restarts there
  // Set as the thread is launched: its download belongs to a project that follows links.
  bool findLinks_ = false;
  // The first reply was judged to go on with the whole file in this thread's one part.
  bool wholeFile_ = false;
};
