#include "project/ClassQueue.h"

#include <stdexcept>

#include "core/XuXml.h"

TSQueueItem& TSQueue::Add() {
  items_.push_back(std::make_unique<TSQueueItem>());
  return *items_.back();
}

std::unique_ptr<TSQueueItem> TSQueue::Remove(size_t index) {
  std::unique_ptr<TSQueueItem> item = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return item;
}

std::unique_ptr<TSQueueItem> TSQueue::Take(const std::string& scheme, bool binaryFirst) {
  if (binaryFirst) {
    if (cursor_ >= items_.size()) cursor_ = 0;
    for (size_t i = cursor_; i < items_.size(); ++i) {
      if (items_[i]->Scheme() == scheme && items_[i]->IsFile()) {
        // Not moved back on removal: the item after it is now behind the cursor.
        cursor_ = i + 1;
        return Remove(i);
      }
    }
    cursor_ = items_.size();
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->Scheme() == scheme) return Remove(i);
  }
  return nullptr;
}

void TSQueue::Clear() {
  items_.clear();
  cursor_ = 0;
}

TSQueueItem& TSQueue::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("queue item " + std::to_string(index) + " out of range");
  }
  return *items_[static_cast<size_t>(index)];
}

bool TSQueue::LoadFromXml(const TXuXmlElem* elem) {
  if (!elem) return false;
  Clear();
  for (int i = 0; i < elem->Elems().Count(); ++i) {
    auto item = std::make_unique<TSQueueItem>();
    if (item->LoadFromXml(elem->Elems().Item(i))) items_.push_back(std::move(item));
  }
  return true;
}

TXuXmlElem& TSQueue::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& list = parent.Add("Queue");
  for (const auto& item : items_) item->ToXml(list.Elems());
  return list;
}
