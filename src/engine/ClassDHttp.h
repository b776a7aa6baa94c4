#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ClassDownload.h"

class TSDHttpThread;
struct THttpProbed;
struct TFoundLinks;

// A download over HTTP: its first GET is judged for size, date and range support before its
// body is written, then the file is fetched in parallel parts into one preallocated file. What
// remains of each part is saved with the record, so a restart resumes where it stopped.
class TSDHttp : public TSDownload {
 public:
  ~TSDHttp() override;

  std::string Referer;
  int32_t LevelIn = 0;
  int32_t LevelOut = 0;
  std::string Proxy;
  // Where the server sent this download, when its project took the redirect.
  std::string RedirectTarget;
  // The links of the file, found by its transfer thread as it ended (a crawl's pages).
  std::shared_ptr<const TFoundLinks> FoundLinks;

  // A file name for a URL with a query: the name's stem, "-", the query's MD5 digest, the
  // extension; distinct queries of one script never share a file.
  static std::string WithQueryDigest(const std::string& name, const std::string& query);

  const char* TypeName() const override { return "Http"; }
  TCatSucker& Scheduler() const override;
  TOrigin Origin() const override { return {Referer, LevelIn, LevelOut}; }
  void Start() override;
  // A web project's proxy entry goes with its downloads.
  void SetProject(TSProject* project) override;
  std::string UrlToFile(const std::string& url) override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& SaveToXml(TXuXmlElems& parent) const override;

  // Called by the transfer threads on the main thread.
  void RedirectLocal(const std::string& location);
  // The head of the first reply, before its body is written: applies the limits, the name and
  // the split; `part` (the probing thread's, the only one) becomes the first part. False when
  // the transfer must not go on.
  bool TakeReply(TSPart& part, const THttpProbed& probed);
  void ThreadDone(TSDHttpThread& thread);

 private:
  void StartProbe();
  void LaunchThreads();
  // Drops every part and what the file holds, for a fetch from byte 0; false when the file
  // could not be emptied (the download has failed then).
  bool RestartFromZero();
  // A transfer met a redirect: the new URL is fetched from byte 0, loops end as failed.
  void FollowRedirect(const std::string& location);
  // Another protocol's URL becomes a download of its own; one the engine cannot fetch fails
  // this download with the reason.
  void HandOver(const std::string& location);
  // A project that takes the redirect queues the target itself: this download ends done.
  bool RedirectedInProject(const std::string& location);
  void Terminate(uint8_t status);
  // Gives the file the name the server suggested, in the same directory, never replacing a
  // file that is already there; a project's file keeps its name.
  void ApplySuggestedName(const std::string& name);

  // Redirects of every part in one run; more than the HTTP client follows itself is a loop.
  static constexpr int kMaxRedirects = 15;
  static constexpr int64_t kPreallocateFrom = 256 * 1024;
  int redirects_ = 0;
  // Set once a server's suggested name has been applied, so later replies do not rename again.
  bool nameSuggested_ = false;
};
