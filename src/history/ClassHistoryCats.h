#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "history/ClassHistoryCategory.h"

class TXuXmlElem;
class TXuXmlElems;

// The controller's categories; their order is the order in which files are matched.
class TSHistoryCats {
 public:
  TSHistoryCategory& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // Null when the index is out of range.
  TSHistoryCategory* Items(int index) const;
  // The last category with that Id, or null.
  TSHistoryCategory* FindById(int32_t id) const;
  // Takes the category off the history's entries first, then removes every category with it.
  void DeleteById(int32_t id);

  // Replaces the list with the element's categories; null gives an empty list. False when a
  // category could not be read: the ones before it stay.
  bool LoadFromXml(const TXuXmlElem* elem);
  // Appends the "HistoryCats" element to `parent`.
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

 private:
  std::vector<std::unique_ptr<TSHistoryCategory>> items_;
};
