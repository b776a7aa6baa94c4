/*
 * Reads, writes and migrates favourite passwords. Read prefers the scrambled "Pass" and falls back
 * to the clear "Password". Write stores the scrambled form. ScrambleClear turns each favourite
 * that still has "Password" into one holding only "Pass".
 */
#include "engine/FavoritePasswords.h"

#include <utility>
#include <vector>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"

namespace favoritepasswords {

std::optional<std::string> Read(const TXuXmlProps& favorite) {
  if (const TXuXmlProp* scrambled = favorite.Find("Pass"))
    return TSUtils::DecodePassword(scrambled->Value);
  if (const TXuXmlProp* clear = favorite.Find("Password")) return clear->Value;
  return std::nullopt;
}

void Write(TXuXmlProps& favorite, const std::string& password) {
  // ScrambleClear removes both password attributes before calling this, so the favourite ends with
  // a single "Pass".
  favorite.Add("Pass", TSUtils::EncodePassword(password));
}

bool ScrambleClear(TXuXmlElem& section) {
  TXuXmlElem* favorites = section.Elems().Find("Favorites");
  if (!favorites) return false;
  bool found = false;
  for (int i = 0; i < favorites->Elems().Count(); ++i) {
    TXuXmlProps& props = favorites->Elems().Item(i).Props();
    if (!props.Find("Password")) continue;
    // Read has a value here because "Password" exists. When "Pass" is present too, its decoded
    // value wins and is what gets kept.
    const std::string password = *Read(props);
    // The attributes are rebuilt with only Clear and Add. Every other attribute is copied aside in
    // its order and added back without the two password names.
    std::vector<std::pair<std::string, std::string>> kept;
    for (int p = 0; p < props.Count(); ++p) {
      const TXuXmlProp& prop = props.Item(p);
      if (prop.Name != "Password" && prop.Name != "Pass") kept.emplace_back(prop.Name, prop.Value);
    }
    props.Clear();
    for (const auto& [name, value] : kept) props.Add(name, value);
    Write(props, password);
    found = true;
  }
  return found;
}

}  // namespace favoritepasswords
