/*
 * Keeps an element's child list as entries, each pointing at an element and saying whether the
 * list owns it. AddValue and its typed wrappers create owned children, while AddElem links an
 * element held elsewhere. Find scans in order and returns the first child with the name, and the
 * Read helpers fall back to the given default when none has it. Delete and Clear free only owned
 * entries, so a linked element outlives the list.
 */
#include "core/XuXml.h"

namespace {

// Valid indexes run from 0 to count - 1, so an empty list throws for every index.
void CheckIndex(int index, int count) {
  if (index < 0 || index >= count) {
    throw std::out_of_range("element index " + std::to_string(index) + " out of range");
  }
}

}  // namespace

TXuXmlElems::TXuXmlElems(TXuXmlElem* owner) : owner_(owner) {}

TXuXmlElems::~TXuXmlElems() {
  Clear();
}

TXuXmlElem& TXuXmlElems::Add(const std::string& name) {
  return AddValue(name, {});
}

TXuXmlElem& TXuXmlElems::AddValue(const std::string& name, const std::string& value) {
  // owner_ is passed on to the new element; release hands the element to the entry, which from
  // then on frees it in Delete or Clear.
  auto elem = std::make_unique<TXuXmlElem>(name, value, owner_);
  items_.push_back({elem.get(), true});
  return *elem.release();
}

TXuXmlElem& TXuXmlElems::AddInt64(const std::string& name, int64_t value) {
  return AddValue(name, std::to_string(value));
}

TXuXmlElem& TXuXmlElems::AddBool(const std::string& name, bool value) {
  return AddValue(name, xuxml::BoolToText(value));
}

void TXuXmlElems::AddElem(TXuXmlElem& elem) {
  // Not owned: Delete and Clear unlink it but never free it, and Clear does not walk its children.
  items_.push_back({&elem, false});
}

TXuXmlElem* TXuXmlElems::Find(const std::string& name) const {
  for (const Entry& entry : items_) {
    if (entry.elem->Name == name) return entry.elem;
  }
  return nullptr;
}

bool TXuXmlElems::ReadBool(const std::string& name, bool def) const {
  const TXuXmlElem* elem = Find(name);
  return elem ? elem->AsBool() : def;
}

int64_t TXuXmlElems::ReadInt64(const std::string& name, int64_t def) const {
  const TXuXmlElem* elem = Find(name);
  return elem ? elem->AsInt64() : def;
}

std::string TXuXmlElems::ReadString(const std::string& name, const std::string& def) const {
  const TXuXmlElem* elem = Find(name);
  return elem ? elem->Value : def;
}

int TXuXmlElems::Count() const {
  return static_cast<int>(items_.size());
}

TXuXmlElem& TXuXmlElems::Item(int index) const {
  CheckIndex(index, Count());
  return *items_[static_cast<size_t>(index)].elem;
}

void TXuXmlElems::Delete(int index) {
  CheckIndex(index, Count());
  auto it = items_.begin() + index;
  Entry entry = *it;
  items_.erase(it);
  if (!entry.owned) return;
  entry.elem->Clear();
  delete entry.elem;
}

// Frees the owned subtree with a work list: each element's children are taken out before it is
// deleted, so no destructor recurses however deep the tree.
void TXuXmlElems::Clear() {
  std::vector<Entry> pending;
  // Swapping first leaves the list empty before any element is freed.
  pending.swap(items_);
  while (!pending.empty()) {
    Entry entry = pending.back();
    pending.pop_back();
    if (!entry.owned) continue;
    std::vector<Entry>& children = entry.elem->Elems().items_;
    pending.insert(pending.end(), children.begin(), children.end());
    children.clear();
    delete entry.elem;
  }
}
