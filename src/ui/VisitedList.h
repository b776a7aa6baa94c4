#pragma once

#include <string>
#include <vector>

// The addresses an explorer visited, oldest first, and the position of the current one (-1
// before the first visit). Recording a new address drops every entry after the current one.
class TVisitedList {
 public:
  // Nothing changes when the current entry is the address already.
  void Record(const std::string& address);
  void MoveTo(int index);
  bool CanBack() const { return index_ > 0; }
  bool CanForward() const { return index_ >= 0 && index_ + 1 < static_cast<int>(entries_.size()); }
  int Index() const { return index_; }
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
  int index_ = -1;
};
