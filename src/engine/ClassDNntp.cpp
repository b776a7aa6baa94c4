#include "engine/ClassDNntp.h"

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "core/XuXml.h"
#include "engine/FileChecks.h"

TCatSucker& TSDNntp::Scheduler() const {
  return Sucker()->NntpScheduler;
}

void TSDNntp::Start() {
  Sucker()->Log("NNTP Execute: " + Url, true);
  TSDownload::Start();
  if (!IsGroupScan()) OpenOutput();
  SetStatus(dsActive);
}

std::string TSDNntp::UrlToFile(const std::string& url) {
  TSucker& sucker = *Sucker();
  sucker.Log("NNTP UrlToFile: " + url, true);
  const std::string spaced = ReplaceVar(url, "%20", " ");
  if (url == Url && !Filename.empty()) return Filename;
  const auto slash = spaced.rfind('/');
  const std::string segment = slash == std::string::npos ? spaced : spaced.substr(slash + 1);
  const std::string spool = sucker.SpoolDir();
  std::string path = spool + segment;
  if (sucker.Options.AvoidCollisions && FileReadOnly(path)) {
    for (int n = 1;; ++n) {
      const std::string copy = spool + FormatD(Msg().CopyOf, n) + segment;
      if (!FileExists(copy)) {
        path = copy;
        break;
      }
    }
  }
  if (url == Url && Filename.empty()) Filename = path;
  sucker.Log("NNTP UrlToFile: " + url + " => " + path, true);
  return path;
}

bool TSDNntp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSDownload::LoadFromXml(elem)) return false;
  try {
    Name = elem.Props().ReadString("Name", "");
    Server = elem.Props().ReadString("Server", "");
    ArticleNumber = 0;
    const auto slash = Url.rfind('/');
    if (slash != std::string::npos && slash + 1 > 10) {
      const int64_t number = xuxml::TextToInt64(Url.substr(slash + 1));
      ArticleNumber = number < 0 ? 0 : static_cast<int32_t>(number);
    }
    return true;
  } catch (...) {
    return false;
  }
}

TXuXmlElem& TSDNntp::SaveToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSDownload::SaveToXml(parent);
  elem.Props().Add("Name", Name);
  if (!Server.empty()) elem.Props().Add("Server", Server);
  return elem;
}
