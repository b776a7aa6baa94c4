#include "core/XuXml.h"

namespace {

bool IsInside(const TXuXmlElem* elem, const TXuXmlElem* ancestor) {
  for (const TXuXmlElem* p = elem->Parent; p; p = p->Parent) {
    if (p == ancestor) return true;
  }
  return false;
}

}  // namespace

TXuXmlElem::TXuXmlElem(std::string name, std::string value, TXuXmlElem* parent)
    : Name(std::move(name)), Value(std::move(value)), Parent(parent), elems_(this) {}

void TXuXmlElem::Assign(const TXuXmlElem* other) {
  if (other == this) return;
  if (other && IsInside(other, this)) {
    // Clearing this element would destroy the source first, so copy it aside.
    TXuXmlElem copy;
    copy.Assign(other);
    Assign(&copy);
    return;
  }
  Clear();
  if (!other) return;
  Name = other->Name;
  Value = other->Value;
  for (int i = 0; i < other->props_.Count(); ++i) {
    const TXuXmlProp& prop = other->props_.Item(i);
    props_.Add(prop.Name, prop.Value);
  }
  for (int i = 0; i < other->elems_.Count(); ++i) {
    const TXuXmlElem& child = other->elems_.Item(i);
    elems_.AddValue(child.Name, child.Value).Assign(&child);
  }
}

void TXuXmlElem::Clear() {
  elems_.Clear();
  props_.Clear();
}

bool TXuXmlElem::AsBool() const {
  return xuxml::TextToBool(Value);
}

int64_t TXuXmlElem::AsInt64() const {
  return xuxml::TextToInt64(Value);
}
