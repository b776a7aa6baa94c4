/*
 * Holds an element's attributes as name and text pairs, converting to and from bool and 64-bit
 * integers through the shared text helpers, with booleans written as "-1" or "0". Names may
 * repeat: Add always appends, and Find returns the first match, which the Read helpers use, giving
 * the default when nothing matches.
 */
#include "core/XuXml.h"

TXuXmlProp::TXuXmlProp(std::string name, std::string value)
    : Name(std::move(name)), Value(std::move(value)) {}

bool TXuXmlProp::AsBool() const {
  return xuxml::TextToBool(Value);
}

int64_t TXuXmlProp::AsInt64() const {
  return xuxml::TextToInt64(Value);
}

void TXuXmlProp::SetBool(bool value) {
  Value = xuxml::BoolToText(value);
}

void TXuXmlProp::SetInt64(int64_t value) {
  Value = std::to_string(value);
}

TXuXmlProp& TXuXmlProps::Add(const std::string& name, const std::string& value) {
  // Each attribute sits behind its own pointer, so the returned reference stays valid when later
  // additions grow the vector.
  items_.push_back(std::make_unique<TXuXmlProp>(name, value));
  return *items_.back();
}

TXuXmlProp& TXuXmlProps::AddInt64(const std::string& name, int64_t value) {
  return Add(name, std::to_string(value));
}

TXuXmlProp& TXuXmlProps::AddBool(const std::string& name, bool value) {
  return Add(name, xuxml::BoolToText(value));
}

TXuXmlProp* TXuXmlProps::Find(const std::string& name) const {
  for (const auto& prop : items_) {
    if (prop->Name == name) return prop.get();
  }
  return nullptr;
}

bool TXuXmlProps::ReadBool(const std::string& name, bool def) const {
  const TXuXmlProp* prop = Find(name);
  return prop ? prop->AsBool() : def;
}

int64_t TXuXmlProps::ReadInt64(const std::string& name, int64_t def) const {
  const TXuXmlProp* prop = Find(name);
  return prop ? prop->AsInt64() : def;
}

std::string TXuXmlProps::ReadString(const std::string& name, const std::string& def) const {
  const TXuXmlProp* prop = Find(name);
  return prop ? prop->Value : def;
}

int TXuXmlProps::Count() const {
  return static_cast<int>(items_.size());
}

TXuXmlProp& TXuXmlProps::Item(int index) const {
  // An empty list throws for every index, 0 included.
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("attribute index " + std::to_string(index) + " out of range");
  }
  return *items_[static_cast<size_t>(index)];
}

void TXuXmlProps::Clear() {
  items_.clear();
}
