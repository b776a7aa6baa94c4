#include "ui/CategoryEdits.h"

#include "history/ClassHistoryCats.h"

#include <algorithm>

TCategoryEdits::TCategoryEdits(const TSHistoryCats& categories) {
  for (int i = 0; i < categories.Count(); ++i) copies_.push_back(*categories.Items(i));
}

TSHistoryCategory* TCategoryEdits::Add(const std::string& name) {
  if (name.empty()) return nullptr;
  // Above every Id in use or just removed: the per-run counter may have reached a stored one,
  // and Apply would then hand the new copy to that category.
  int32_t id = 0;
  for (const TSHistoryCategory& copy : copies_) id = std::max(id, copy.Id);
  for (const int32_t gone : removed_) id = std::max(id, gone);
  TSHistoryCategory& category = copies_.emplace_back();
  category.Id = id + 1;
  category.Name = name;
  category.Extensions = ".abc,.def,.ghi";
  return &category;
}

void TCategoryEdits::Remove(size_t index) {
  if (index >= copies_.size()) return;
  removed_.push_back(copies_[index].Id);
  copies_.erase(copies_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TCategoryEdits::Apply(TSHistoryCats& categories) const {
  for (int32_t id : removed_) categories.DeleteById(id);
  for (const TSHistoryCategory& copy : copies_) {
    TSHistoryCategory* category = categories.FindById(copy.Id);
    if (!category) category = &categories.Add();
    category->Assign(&copy);
  }
}
