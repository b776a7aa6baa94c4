#include "core/VnVarClass.h"

#include <stdexcept>

#include "core/TextVars.h"
#include "core/XuXml.h"

namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

void TVnVarClass::Register(const std::string& key, std::string* variable) {
  bindings_.emplace_back(key, variable);
  byLowerKey_.emplace(AsciiLower(key), variable);
}

std::string* TVnVarClass::Find(const std::string& key) const {
  const auto it = byLowerKey_.find(AsciiLower(key));
  return it == byLowerKey_.end() ? nullptr : it->second;
}

const std::string& TVnVarClass::Key(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("TVnVarClass::Key");
  return bindings_[static_cast<size_t>(index)].first;
}

void TVnVarClass::Apply(const TXuXmlElem& elem) {
  const TXuXmlElems& items = elem.Elems();
  for (int i = 0; i < items.Count(); ++i) {
    const TXuXmlProps& props = items.Item(i).Props();
    const TXuXmlProp* value = props.Find("Value");
    std::string* variable = Find(props.ReadString("Name", ""));
    if (value && variable) *variable = ExpandLineBreaks(value->Value);
  }
}
