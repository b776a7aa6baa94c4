/*
 * Storage for the parsed HTML tree. Property lists are searched by name, ignoring the case of the
 * requested name. Child lists own their elements and give each one the list's Owner as Parent.
 */
#include "project/HtmlElement.h"

#include <algorithm>

void THtmlElemProperties::Add(std::string name, std::string value) {
  items_.push_back({std::move(name), std::move(value)});
}

const std::string& THtmlElemProperties::Value(std::string_view name) const {
  static const std::string kNone;
  // LowerCase(name) == stored, without building the lower case copy for every tag.
  const auto matches = [name](const std::string& stored) {
    return stored.size() == name.size() &&
           std::equal(stored.begin(), stored.end(), name.begin(), [](char kept, char wanted) {
             // Only the wanted name is lowered, for A to Z, and stored names are compared as they
             // are: "HREF" matches a stored "href" but not "Href".
             return kept == (wanted >= 'A' && wanted <= 'Z' ? wanted - 'A' + 'a' : wanted);
           });
  };
  for (const THtmlElemProperty& item : items_) {
    if (matches(item.Name)) return item.Value;
  }
  // A static empty string, so the returned reference stays valid after the call.
  return kNone;
}

THtmlElemText& THtmlElements::AddText(std::string text) {
  // The returned reference stays valid until Clear or the owning tag destroys the list.
  items_.push_back(std::make_unique<THtmlElemText>(Owner, std::move(text)));
  return static_cast<THtmlElemText&>(*items_.back());
}

THtmlElemTag& THtmlElements::AddTag() {
  items_.push_back(std::make_unique<THtmlElemTag>(Owner));
  return static_cast<THtmlElemTag&>(*items_.back());
}
