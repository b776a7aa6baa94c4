/*
 * Files each item under a key from a counter that never goes back, not even on Clear. items_ owns
 * the item, positions_ gives each key's rank in queue order, and schemes_ holds each scheme's keys
 * and its files' keys. Append and Remove keep all three in step, and every taking path ends in
 * Remove.
 */
#include "project/ClassQueue.h"

#include <algorithm>
#include <stdexcept>

#include "core/XuXml.h"

TSQueueItem& TSQueue::Add(const std::string& url) {
  auto item = std::make_unique<TSQueueItem>();
  item->SetUrl(url);
  TSQueueItem& added = *item;
  Append(std::move(item));
  return added;
}

void TSQueue::Append(std::unique_ptr<TSQueueItem> item) {
  const TKey key = nextKey_++;
  TSchemeKeys& keys = schemes_[item->Scheme()];
  keys.all.insert(key);
  if (item->IsFile()) keys.files.insert(key);
  positions_.insert(key);
  items_.emplace(key, std::move(item));
}

// The key must be in the queue; the scheme's entry stays in schemes_ even when emptied.
std::unique_ptr<TSQueueItem> TSQueue::Remove(TKey key) {
  auto found = items_.find(key);
  std::unique_ptr<TSQueueItem> item = std::move(found->second);
  items_.erase(found);
  positions_.erase(key);
  TSchemeKeys& keys = schemes_[item->Scheme()];
  keys.all.erase(key);
  keys.files.erase(key);
  return item;
}

std::unique_ptr<TSQueueItem> TSQueue::TakeFirst(const std::string& scheme) {
  const auto keys = schemes_.find(scheme);
  if (keys == schemes_.end() || keys->second.all.empty()) return nullptr;
  return Remove(*keys->second.all.begin());
}

std::unique_ptr<TSQueueItem> TSQueue::Take(const std::string& scheme, bool binaryFirst) {
  if (binaryFirst) {
    if (cursor_ >= items_.size()) cursor_ = 0;
    const auto keys = schemes_.find(scheme);
    if (keys != schemes_.end() && cursor_ < items_.size()) {
      const std::set<TKey>& files = keys->second.files;
      // This takes the first file of this scheme at or after the cursor's position. With [page,
      // file, page, file] and cursor 0, the file at 1 is taken and the cursor is set to 2; next,
      // the file now at 2 is taken.
      const auto file = files.lower_bound(*positions_.find_by_order(cursor_));
      if (file != files.end()) {
        // Not moved back on removal: the item after it is now behind the cursor.
        cursor_ = positions_.order_of_key(*file) + 1;
        return Remove(*file);
      }
    }
    // There is no such file ahead, so the next call starts from the front, and this one takes the
    // scheme's oldest item, page or file.
    cursor_ = items_.size();
  }
  return TakeFirst(scheme);
}

std::unique_ptr<TSQueueItem> TSQueue::TakeOther(std::initializer_list<const char*> schemes) {
  // Schemes are visited in string order, so the oldest item of the first unlisted non-empty scheme
  // is returned.
  for (const auto& [scheme, keys] : schemes_) {
    const bool listed = std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
    if (!listed && !keys.all.empty()) return Remove(*keys.all.begin());
  }
  return nullptr;
}

void TSQueue::Clear() {
  items_.clear();
  positions_.clear();
  schemes_.clear();
  cursor_ = 0;
}

const TSQueueItem& TSQueue::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("queue item " + std::to_string(index) + " out of range");
  }
  return *items_.at(*positions_.find_by_order(static_cast<size_t>(index)));
}

bool TSQueue::LoadFromXml(const TXuXmlElem* elem) {
  if (!elem) return false;
  Clear();
  for (int i = 0; i < elem->Elems().Count(); ++i) {
    auto item = std::make_unique<TSQueueItem>();
    if (item->LoadFromXml(elem->Elems().Item(i))) Append(std::move(item));
  }
  return true;
}

TXuXmlElem& TSQueue::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& list = parent.Add("Queue");
  for (const auto& [key, item] : items_) item->ToXml(list.Elems());
  return list;
}
