/*
 * Stores an explorer's favourites as "Favorite" children of one "Favorites" element in an options
 * section, and reads them back as TFavorite values. Each call reads the section afresh, so List
 * and Find see the latest Add and Remove. Identifiers come from a MaxId counter that only Add
 * raises.
 */
#include "ui/Favorites.h"

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "engine/FavoritePasswords.h"

namespace {

TFavorite Read(const TXuXmlElem& elem) {
  const TXuXmlProps& props = elem.Props();
  TFavorite favorite;
  favorite.Id = props.ReadInt64("Id", 0);
  favorite.Url = props.ReadString("Url", "");
  favorite.Name = props.ReadString("Name", "");
  // Username stays unset unless the attribute exists, and Add writes that attribute only for a
  // non-empty login.
  if (const TXuXmlProp* user = props.Find("Username")) favorite.Username = user->Value;
  favorite.Password = favoritepasswords::Read(props);
  return favorite;
}

// Removes the first occurrence of `part`, letter case ignored.
std::string RemoveFirst(const std::string& text, const std::string& part) {
  // The position is found in lower-cased copies and cut from the original, so the rest of the text
  // keeps its case.
  const size_t at = LowerCase(text).find(LowerCase(part));
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(at + part.size());
}

}  // namespace

std::vector<TFavorite> TFavorites::List() const {
  std::vector<TFavorite> list;
  const TXuXmlElem* favorites = section_.Elems().Find("Favorites");
  if (!favorites) return list;
  for (int i = 0; i < favorites->Elems().Count(); ++i) {
    const TXuXmlElem& elem = favorites->Elems().Item(i);
    if (elem.Name == "Favorite") list.push_back(Read(elem));
  }
  return list;
}

std::optional<TFavorite> TFavorites::Find(int64_t id) const {
  std::optional<TFavorite> found;
  for (const TFavorite& favorite : List()) {
    // Each match overwrites the previous one, so a duplicated identifier yields its last entry.
    if (favorite.Id == id) found = favorite;
  }
  return found;
}

int64_t TFavorites::Add(const std::string& url, const std::string& name,
                        const std::string& username, const std::string& password) {
  TXuXmlElem* favorites = section_.Elems().Find("Favorites");
  if (!favorites) favorites = &section_.Elems().Add("Favorites");
  TXuXmlProps& props = favorites->Props();
  // This starts at 1 when MaxId is absent, and because MaxId never goes down, identifiers freed by
  // Remove are not reused.
  const int64_t id = props.ReadInt64("MaxId", 0) + 1;
  if (TXuXmlProp* max = props.Find("MaxId")) {
    max->SetInt64(id);
  } else {
    props.AddInt64("MaxId", id);
  }
  TXuXmlProps& entry = favorites->Elems().Add("Favorite").Props();
  entry.AddInt64("Id", id);
  entry.Add("Url", url);
  entry.Add("Name", name);
  if (!username.empty()) entry.Add("Username", username);
  if (!password.empty()) favoritepasswords::Write(entry, password);
  return id;
}

void TFavorites::Remove(const std::vector<int64_t>& ids) {
  TXuXmlElem* favorites = section_.Elems().Find("Favorites");
  if (!favorites) return;
  TXuXmlElems& list = favorites->Elems();
  for (int64_t id : ids) {
    // Scanning backwards means the last entry with the identifier goes; an identifier listed twice
    // in `ids` removes two entries.
    for (int i = list.Count() - 1; i >= 0; --i) {
      if (list.Item(i).Name == "Favorite" && list.Item(i).Props().ReadInt64("Id", 0) == id) {
        list.Delete(i);
        break;
      }
    }
  }
}

std::string TFavorites::ProposeName(const std::string& address, const std::string& scheme,
                                    const std::string& prefix) {
  // The secure form of the scheme goes the same way.
  std::string name = StartsWithNoCase(address, scheme + "s://")
                         ? address.substr(scheme.size() + 4)
                         : RemoveFirst(address, scheme + "://");
  name = name.substr(0, name.find('/'));
  // A login before the host is not part of the name.
  name = name.substr(name.rfind('@') + 1);
  name = RemoveFirst(name, prefix);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  name = LowerCase(name);
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 32);
  return name;
}
