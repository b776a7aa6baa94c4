/*
 * Reads the search service table. FilePath prefers the copy in the home folder over the shipped
 * file, and Load parses the chosen file. Read walks the root's "Type" children and their "Service"
 * children into TSearchType values. A service is dropped when it has no host or no Result marker,
 * and a type is dropped when no services remain in it.
 */
#include "ui/SearchEngines.h"

#include <filesystem>

#include "core/XuXml.h"

std::string TSearchEngines::FilePath(const std::string& home, const std::string& resources) {
  const std::string own = home + "/" + kFileName;
  std::error_code ignored;
  // Errors from exists are swallowed, so a home copy that cannot be checked counts as absent and
  // the shipped path is used.
  return std::filesystem::exists(own, ignored) ? own : resources + "/" + kFileName;
}

std::vector<TSearchType> TSearchEngines::Load(const std::string& home,
                                              const std::string& resources) {
  TXuXml document;
  document.LoadFromFile(FilePath(home, resources));
  return Read(document.Root());
}

std::vector<TSearchType> TSearchEngines::Read(const TXuXmlElem& root) {
  std::vector<TSearchType> types;
  for (int i = 0; i < root.Elems().Count(); ++i) {
    const TXuXmlElem& typeElem = root.Elems().Item(i);
    if (typeElem.Name != "Type") continue;
    TSearchType type;
    type.Name = typeElem.Props().ReadString("Name", "");
    for (int j = 0; j < typeElem.Elems().Count(); ++j) {
      const TXuXmlElem& elem = typeElem.Elems().Item(j);
      const TXuXmlProps& p = elem.Props();
      if (elem.Name != "Service" || p.ReadString("Host", "").empty()) continue;
      TSearchService s;
      s.Name = p.ReadString("Name", "");
      s.Host = p.ReadString("Host", "");
      while (!s.Host.empty() && s.Host.back() == '/') s.Host.pop_back();
      s.Query = p.ReadString("Query", "");
      s.Middle = p.ReadString("Middle", "");
      s.First = p.ReadInt64("First", 0);
      // A step of 0 or below becomes 1, so successive page numbers always grow.
      s.Step = std::max<int64_t>(1, p.ReadInt64("Step", 1));
      s.Result = p.ReadString("Result", "");
      s.CutAfter = p.ReadString("CutAfter", "");
      s.CutBefore = p.ReadString("CutBefore", "");
      s.Skip = p.ReadString("Skip", "");
      s.Extensions = p.ReadString("Extensions", "");
      s.NextPage = p.ReadString("NextPage", "");
      s.CleanUp = p.ReadString("CleanUp", "");
      // A service that could take every link for a result would list the whole page.
      if (s.Result.empty()) continue;
      type.Services.push_back(std::move(s));
    }
    if (!type.Services.empty()) types.push_back(std::move(type));
  }
  return types;
}
