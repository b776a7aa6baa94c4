#pragma once

#include <string>

#include "engine/ClassDownload.h"

// A news job: a group scan when the URL ends with "/", else one article's download.
class TSDNntp : public TSDownload {
 public:
  int32_t ArticleNumber = 0;
  std::string Server;

  const char* TypeName() const override { return "Nntp"; }
  TCatSucker& Scheduler() const override;
  void Start() override;
  std::string UrlToFile(const std::string& url) override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& SaveToXml(TXuXmlElems& parent) const override;

  bool IsGroupScan() const { return !Url.empty() && Url.back() == '/'; }

 protected:
  bool IsNews() const override { return true; }
};
