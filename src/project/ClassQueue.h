#pragma once

#include <memory>
#include <string>
#include <vector>

#include "project/ClassQueueItem.h"

// The URLs a project still has to start, in the order found. With binaryFirst, files are taken
// before pages, scanning on from where the last file was found.
class TSQueue {
 public:
  std::string Caption;

  TSQueueItem& Add();
  // The next item of that scheme, removed from the queue; nullptr when there is none.
  std::unique_ptr<TSQueueItem> Take(const std::string& scheme, bool binaryFirst);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TSQueueItem& Items(int index) const;  // throws std::out_of_range
  // Replaces the items; unreadable items are dropped. False when there is no element.
  bool LoadFromXml(const TXuXmlElem* elem);
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

 private:
  std::unique_ptr<TSQueueItem> Remove(size_t index);

  std::vector<std::unique_ptr<TSQueueItem>> items_;
  size_t cursor_ = 0;
};
