#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/ClassHistoryCategory.h"

class TSHistoryCats;

// The categories dialog's working copies: edits change only the copies until Apply hands them to
// the controller's list, so a cancelled dialog leaves the list as it was.
class TCategoryEdits {
 public:
  explicit TCategoryEdits(const TSHistoryCats& categories);

  std::vector<TSHistoryCategory>& Copies() { return copies_; }
  const std::vector<TSHistoryCategory>& Copies() const { return copies_; }

  // A new category of that name (with placeholder extensions), appended; null for an empty name.
  TSHistoryCategory* Add(const std::string& name);
  // Takes the copy out and remembers its Id, so Apply deletes the category.
  void Remove(size_t index);
  // Deletes the removed categories (their history entries lose them), then hands each copy, in
  // order, to the category of its Id, or to a new one appended to the list.
  void Apply(TSHistoryCats& categories) const;

 private:
  std::vector<TSHistoryCategory> copies_;
  std::vector<int32_t> removed_;
};
