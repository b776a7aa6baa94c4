#pragma once

#include <string>

#include "engine/ClassDownload.h"
#include "engine/DownloadPart.h"

// A download over FTP: a file, or a directory that expands into further downloads.
class TSDFtp : public TSDownload {
 public:
  TSParts Parts;
  int32_t Level = 0;
  std::string Proxy;
  // Credentials written into the URL itself (user:password@host); the URL is kept without.
  std::string UrlUser;
  std::string UrlPassword;

  const char* TypeName() const override { return "Ftp"; }
  TCatSucker& Scheduler() const override;
  void SetUrl(const std::string& url) override;
  void Start() override;
  std::string UrlToFile(const std::string& url) override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& SaveToXml(TXuXmlElems& parent) const override;

  bool IsDirectory() const { return !Url.empty() && Url.back() == '/'; }
};
