/*
 * Owns a project's start points in insertion order through unique pointers, so a reference
 * returned by an Add method stays valid until that item is deleted or the list is cleared or
 * reloaded. AddFromXml creates the kind named by "Type" through the same Append path as the Add
 * methods, so it first takes a fresh Id from newId; LoadFromXml then replaces that Id with the
 * stored one, but only once Address and Status were found.
 */
#include "project/ClassStartPoints.h"

#include <stdexcept>

#include "core/XuXml.h"

TStartPoints::TStartPoints(TNewId newId) : newId_(std::move(newId)) {}

TStartPoint& TStartPoints::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("start point " + std::to_string(index) + " out of range");
  }
  return *items_[static_cast<size_t>(index)];
}

template <class T>
T& TStartPoints::Append() {
  // newId_ is called once per appended point, including points about to be read from XML.
  items_.push_back(std::make_unique<T>(newId_()));
  return static_cast<T&>(*items_.back());
}

TWStartPoint& TStartPoints::AddWeb() {
  return Append<TWStartPoint>();
}

TFStartPoint& TStartPoints::AddFtp() {
  return Append<TFStartPoint>();
}

TNStartPoint& TStartPoints::AddNntp() {
  return Append<TNStartPoint>();
}

TStartPoint* TStartPoints::AddFromXml(const TXuXmlElem& elem) {
  std::string type = elem.Props().ReadString("Type", "");
  TStartPoint* point = nullptr;
  if (type == "Http") {
    point = &AddWeb();
  } else if (type == "Ftp") {
    point = &AddFtp();
  } else if (type == "Nntp") {
    point = &AddNntp();
  } else {
    return nullptr;
  }
  point->LoadFromXml(elem);
  return point;
}

void TStartPoints::Delete(int index) {
  // Called only for its range check, so a bad index throws before anything is erased.
  Items(index);
  items_.erase(items_.begin() + index);
}

int TStartPoints::NewCount() const {
  int count = 0;
  for (const auto& point : items_) count += point->Status == kStartPointNew ? 1 : 0;
  return count;
}

TStartPoint* TStartPoints::FindById(const std::string& id) const {
  // An empty id never matches, not even a point whose Id is empty.
  if (id.empty()) return nullptr;
  for (const auto& point : items_) {
    if (point->Id == id) return point.get();
  }
  return nullptr;
}

bool TStartPoints::LoadFromXml(const TXuXmlElem* elem) {
  if (!elem) return false;
  items_.clear();
  // The old points are destroyed first, and children of an unknown Type are skipped without error.
  for (int i = 0; i < elem->Elems().Count(); ++i) AddFromXml(elem->Elems().Item(i));
  return true;
}

TXuXmlElem& TStartPoints::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& list = parent.Add("StartPoints");
  for (const auto& point : items_) point->ToXml(list.Elems());
  return list;
}
