#include "engine/ClassDHttp.h"

#include "core/ClassSucker.h"
#include "core/TextVars.h"
#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "net/Md5.h"

TCatSucker& TSDHttp::Scheduler() const {
  return Sucker()->WebScheduler;
}

void TSDHttp::Start() {
  Sucker()->Log("HTTP Execute: " + Url, true);
  TSDownload::Start();
  OpenOutput();
  if ((!Parts.empty() && Output && Output->IsOpen() && Output->Length() == 0) || !Resumable) {
    Parts.clear();
    SetProgress(0);
  }
  SetStatus(dsActive);
}

std::string TSDHttp::UrlToFile(const std::string& url) {
  Sucker()->Log("HTTP UrlToFile: " + url, true);
  if (url.empty()) return {};
  if (url == Url && !Filename.empty()) return Filename;
  const std::string spaced = ReplaceVar(url, "%20", " ");
  const std::string base = TSUtils::UrlWithoutQuery(spaced);
  const std::string rest = spaced.substr(base.size());
  const auto slash = base.rfind('/');
  std::string name = slash == std::string::npos || slash + 1 < 10 || slash + 1 == base.size()
                         ? "index.htm"
                         : base.substr(slash + 1);
  if (!rest.empty()) {
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    name = (stem.empty() ? "" : stem + "-") + TMd5::HexDigest(rest) + ext;
  }
  return LocalPath("HTTP UrlToFile: ", url, name, UpdateReference == 0);
}

bool TSDHttp::LoadFromXml(const TXuXmlElem& elem) {
  if (!TSDownload::LoadFromXml(elem)) return false;
  try {
    LevelIn = static_cast<int32_t>(elem.Props().ReadInt64("LevelIn", 0));
    LevelOut = static_cast<int32_t>(elem.Props().ReadInt64("LevelOut", 0));
    Proxy = elem.Props().ReadString("Proxy", "");
    Referer = elem.Elems().ReadString("Referer", "");
    Parts.clear();
    if (Resumable) LoadParts(elem.Elems(), Parts);
    return true;
  } catch (...) {
    return false;
  }
}

TXuXmlElem& TSDHttp::SaveToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = TSDownload::SaveToXml(parent);
  if (LevelIn != 0) elem.Props().AddInt64("LevelIn", LevelIn);
  if (LevelOut != 0) elem.Props().AddInt64("LevelOut", LevelOut);
  if (!Proxy.empty()) elem.Props().Add("Proxy", Proxy);
  if (!Referer.empty()) elem.Elems().AddValue("Referer", Referer);
  SaveParts(Parts, elem.Elems());
  return elem;
}
