/*
 * Reads and writes one category as a "Category" element, matches extensions against its comma
 * list, and resolves its icon names. An icon name resolves to itself when stat finds it, otherwise
 * to the shipped Icons folder. Assign compares through that resolution, so that a bare name
 * survives an edit that only shows the full path.
 */
#include "history/ClassHistoryCategory.h"

#include <sys/stat.h>

#include <string_view>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "platform/MorvexHome.h"

namespace {

std::string IconPath(const std::string& stored) {
  struct stat st {};
  // A name stat cannot find is taken as bare: "zip.png" becomes ResourcesDir() + "/Icons/zip.png".
  // A relative name is tried against the working directory first.
  if (stored.empty() || stat(stored.c_str(), &st) == 0) return stored;
  return platform::MorvexHome::ResourcesDir() + "/Icons/" + stored;
}

}  // namespace

TSHistoryCategory::TSHistoryCategory() : Id(Sucker()->NextId()) {}

void TSHistoryCategory::LoadFromXml(const TXuXmlElem& elem) {
  const TXuXmlProps& props = elem.Props();
  Name = props.ReadString("Name", "");
  Small = props.ReadString("Small", "");
  Large = props.ReadString("Large", "");
  Extensions = props.ReadString("Extensions", "");
  Dir = props.ReadString("Dir", "");
  // Overwrites the Id the constructor took from the controller; an element without one gives -1.
  Id = static_cast<int32_t>(props.ReadInt64("Id", -1));
  Auto = props.ReadBool("Auto", false);
}

TXuXmlElem& TSHistoryCategory::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("Category");
  TXuXmlProps& props = elem.Props();
  props.Add("Name", Name);
  props.Add("Small", Small);
  props.Add("Large", Large);
  // An empty Extensions or Dir is left out, and LoadFromXml reads a missing one back as empty.
  if (!Extensions.empty()) props.Add("Extensions", Extensions);
  props.AddBool("Auto", Auto);
  if (!Dir.empty()) props.Add("Dir", Dir);
  props.AddInt64("Id", Id);
  return elem;
}

bool TSHistoryCategory::Holds(const std::string& extension) const {
  std::string_view rest = Extensions;
  // Each comma piece is compared whole. With ".zip,.rar" and ".RAR", ".zip" fails, the prefix
  // through the comma goes, and ".rar" matches. Spaces around a comma stay part of a piece.
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (EqualsNoCase(rest.substr(0, comma), extension)) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

std::string TSHistoryCategory::DirPath() const {
  if (Dir.empty() || Dir.back() == '/') return Dir;
  return Dir + "/";
}

std::string TSHistoryCategory::LargeIconPath() const {
  return IconPath(Large);
}

std::string TSHistoryCategory::SmallIconPath() const {
  return IconPath(Small);
}

void TSHistoryCategory::Assign(const TSHistoryCategory* other) {
  if (!other) return;
  Id = other->Id;
  Name = other->Name;
  Extensions = other->Extensions;
  Auto = other->Auto;
  Dir = other->DirPath();
  // An edited copy that still holds this category's resolved path leaves the stored bare name as
  // it was.
  if (other->Small != SmallIconPath()) Small = other->Small;
  if (other->Large != LargeIconPath()) Large = other->Large;
}
