#include "engine/ClassDFtp.h"

#include "core/ClassSucker.h"
#include "core/TextVars.h"
#include "core/XuXml.h"

TCatSucker& TSDFtp::Scheduler() const {
  return Sucker()->FtpScheduler;
}

void TSDFtp::SetUrl(const std::string& url) {
  std::string clean = url;
  const auto at = url.find('@');
  const auto lastSlash = url.rfind('/');
  const auto scheme = url.find("//");
  if (at != std::string::npos && lastSlash != std::string::npos && at < lastSlash &&
      scheme != std::string::npos && scheme < at) {
    const std::string credentials = url.substr(scheme + 2, at - scheme - 2);
    const auto colon = credentials.find(':');
    UrlUser = credentials.substr(0, colon);
    UrlPassword = colon == std::string::npos ? "" : credentials.substr(colon + 1);
    clean = "ftp://" + url.substr(at + 1);
  }
  TSDownload::SetUrl(clean);
}

void TSDFtp::Start() {
  Sucker()->Log("FTP Execute : " + Url, true);
  TSDownload::Start();
  if (!IsDirectory()) OpenOutput();
  if (!Parts.empty() && Output && Output->IsOpen() && Output->Length() == 0) {
    Parts.clear();
    SetProgress(0);
  }
  SetStatus(dsActive);
  if (Parts.empty()) {
    Parts.push_back({0, -1, false});
  } else {
    for (TSPart& part : Parts) part.InUse = false;
  }
}

std::string TSDFtp::UrlToFile(const std::string& url) {
  Sucker()->Log("FTP UrlToFile: " + url, true);
  if (url.empty()) return {};
  if (url == Url && !Filename.empty()) return Filename;
  const std::string spaced = ReplaceVar(url, "%20", " ");
  const auto slash = spaced.rfind('/');
  const std::string name = slash == std::string::npos ? spaced : spaced.substr(slash + 1);
  return LocalPath("FTP UrlToFile: ", url, name, true);
}

bool TSDFtp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSDownload::LoadFromXml(elem)) return false;
  try {
    Level = static_cast<int32_t>(elem.Props().ReadInt64("Level", 0));
    Proxy = elem.Props().ReadString("Proxy", "");
    LoadParts(elem.Elems(), Parts);
    return true;
  } catch (...) {
    return false;
  }
}

TXuXmlElem& TSDFtp::SaveToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSDownload::SaveToXml(parent);
  if (Level != 0) elem.Props().AddInt64("Level", Level);
  if (!Proxy.empty()) elem.Props().Add("Proxy", Proxy);
  SaveParts(Parts, elem.Elems());
  return elem;
}
