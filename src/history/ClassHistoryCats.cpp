/*
 * Owns the categories in a vector, in matching order, and reads and writes them as a "HistoryCats"
 * element. Ids are not checked for uniqueness, so FindById takes the last match and DeleteById
 * removes every match.
 */
#include "history/ClassHistoryCats.h"

#include <algorithm>

#include "core/ClassSucker.h"
#include "core/XuXml.h"

TSHistoryCategory& TSHistoryCats::Add() {
  items_.push_back(std::make_unique<TSHistoryCategory>());
  return *items_.back();
}

TSHistoryCategory* TSHistoryCats::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

TSHistoryCategory* TSHistoryCats::FindById(int32_t id) const {
  // Searching from the back gives the category added last among equal Ids.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if ((*it)->Id == id) return it->get();
  }
  return nullptr;
}

void TSHistoryCats::DeleteById(int32_t id) {
  // Done first, so that no history entry keeps an Id that names no category: such entries get Cat
  // 0.
  Sucker()->History.ClearCategory(id);
  std::erase_if(items_, [id](const auto& category) { return category->Id == id; });
}

bool TSHistoryCats::LoadFromXml(const TXuXmlElem* elem) {
  items_.clear();
  if (!elem) return true;
  try {
    for (int i = 0; i < elem->Elems().Count(); ++i) {
      auto category = std::make_unique<TSHistoryCategory>();
      category->LoadFromXml(elem->Elems().Item(i));
      items_.push_back(std::move(category));
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

TXuXmlElem& TSHistoryCats::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("HistoryCats");
  for (const auto& category : items_) category->ToXml(elem.Elems());
  return elem;
}
