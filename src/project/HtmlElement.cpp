#include "project/HtmlElement.h"

#include "core/StrUtils.h"

void THtmlElemProperties::Add(std::string name, std::string value) {
  items_.push_back({std::move(name), std::move(value)});
}

std::string THtmlElemProperties::Value(const std::string& name) const {
  std::string wanted = LowerCase(name);
  for (const THtmlElemProperty& item : items_) {
    if (item.Name == wanted) return item.Value;
  }
  return {};
}

THtmlElemText& THtmlElements::AddText(std::string text) {
  items_.push_back(std::make_unique<THtmlElemText>(Owner, std::move(text)));
  return static_cast<THtmlElemText&>(*items_.back());
}

THtmlElemTag& THtmlElements::AddTag() {
  items_.push_back(std::make_unique<THtmlElemTag>(Owner));
  return static_cast<THtmlElemTag&>(*items_.back());
}
