#pragma once

#include <string>

#include "engine/ClassDownload.h"
#include "engine/DownloadPart.h"

// A download over HTTP.
class TSDHttp : public TSDownload {
 public:
  TSParts Parts;
  std::string Referer;
  int32_t LevelIn = 0;
  int32_t LevelOut = 0;
  std::string Proxy;

  const char* TypeName() const override { return "Http"; }
  TCatSucker& Scheduler() const override;
  void Start() override;
  std::string UrlToFile(const std::string& url) override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& SaveToXml(TXuXmlElems& parent) const override;
};
