#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "project/ClassQueueItem.h"

// The URLs a project still has to start, in the order found. With binaryFirst, files are taken
// before pages, scanning on from where the last file was found. A crawl may queue hundreds of
// thousands of links: every operation but the whole-queue ones takes logarithmic time.
class TSQueue {
 public:
  std::string Caption;

  // Appends an item for the URL, which stays fixed: the queue files the item by its scheme and
  // by whether it names a file.
  TSQueueItem& Add(const std::string& url);
  // The next item of that scheme, removed from the queue; nullptr when there is none.
  std::unique_ptr<TSQueueItem> Take(const std::string& scheme, bool binaryFirst);
  // The first item of a scheme not among `schemes`, removed from the queue; nullptr when there
  // is none.
  std::unique_ptr<TSQueueItem> TakeOther(std::initializer_list<const char*> schemes);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  const TSQueueItem& Items(int index) const;  // throws std::out_of_range
  // Replaces the items; unreadable items are dropped. False when there is no element.
  bool LoadFromXml(const TXuXmlElem* elem);
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

 private:
  // Keys grow with every item added, so their order is the queue's order.
  using TKey = uint64_t;
  // The keys with their positions: the k-th key, and the position of a key.
  using TPositions =
      __gnu_pbds::tree<TKey, __gnu_pbds::null_type, std::less<TKey>, __gnu_pbds::rb_tree_tag,
                       __gnu_pbds::tree_order_statistics_node_update>;
  struct TSchemeKeys {
    std::set<TKey> all;
    std::set<TKey> files;
  };

  void Append(std::unique_ptr<TSQueueItem> item);
  std::unique_ptr<TSQueueItem> Remove(TKey key);
  std::unique_ptr<TSQueueItem> TakeFirst(const std::string& scheme);

  std::map<TKey, std::unique_ptr<TSQueueItem>> items_;
  TPositions positions_;
  std::map<std::string, TSchemeKeys> schemes_;
  TKey nextKey_ = 0;
  size_t cursor_ = 0;
};
