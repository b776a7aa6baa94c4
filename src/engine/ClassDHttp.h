#pragma once

#include <string>
#include <string_view>

#include "engine/ClassDownload.h"
#include "engine/ClassIdList.h"
#include "engine/DownloadPart.h"

class TSDHttpThread;
class TSDHttpSizeThread;

// A download over HTTP: probed for size, date and range support, then fetched in parallel
// parts into one preallocated file. What remains of each part is saved with the record, so a
// restart resumes where it stopped.
class TSDHttp : public TSDownload {
 public:
  ~TSDHttp() override;

  TSIdList Threads;
  TSParts Parts;
  std::string Referer;
  int32_t LevelIn = 0;
  int32_t LevelOut = 0;
  std::string Proxy;
  std::string RedirectTarget;

  const char* TypeName() const override { return "Http"; }
  TCatSucker& Scheduler() const override;
  TOrigin Origin() const override { return {Referer, LevelIn, LevelOut}; }
  void Start() override;
  void Stop() override;
  std::string UrlToFile(const std::string& url) override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& SaveToXml(TXuXmlElems& parent) const override;

  // Called by the transfer threads on the main thread.
  void WriteAt(TSPart& part, int64_t position, std::string_view chunk);
  void Rewind(TSPart& part, int64_t bytes);
  void RedirectLocal(const std::string& location);
  void ProbeDone(TSDHttpSizeThread& probe);
  void ThreadDone(TSDHttpThread& thread);

 private:
  void LaunchThreads();
  void Terminate(uint8_t status);
  // Gives the file the name the server suggested, in the same directory, never replacing a
  // file that is already there.
  void ApplySuggestedName(const std::string& name);

  TSDHttpSizeThread* prober_ = nullptr;
  // Set once a server's suggested name has been applied, so later replies do not rename again.
  bool nameSuggested_ = false;
};
