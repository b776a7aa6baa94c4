#include "ui/VisitedList.h"

void TVisitedList::Record(const std::string& address) {
  if (index_ >= 0 && entries_[index_] == address) return;
  // Cutting after index_ drops the forward entries. Before the first visit, index_ is -1 and the
  // list is emptied.
  entries_.resize(index_ + 1);
  entries_.push_back(address);
  index_ = static_cast<int>(entries_.size()) - 1;
}

void TVisitedList::MoveTo(int index) {
  if (index >= 0 && index < static_cast<int>(entries_.size())) index_ = index;
}
