#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/ClassHistoryItem.h"

class TXuXmlElem;
class TXuXmlElems;

// Downloaded files, oldest first. The controller's history is limited and announces its
// changes; a project's is neither.
class TSHistory {
 public:
  TSHistory(bool limited, bool notify) : Limited(limited), Notify(notify) {}
  TSHistory(const TSHistory&) = delete;
  TSHistory& operator=(const TSHistory&) = delete;

  // Hold the history to the option LimitHistory.
  bool Limited;
  // Given to every new entry.
  bool Notify;
  // Title of the progress window while saving; empty: no window.
  std::string Caption;

  // Appends an empty entry for the caller to fill, then trims when limited.
  TSHistoryItem& Add();
  int Count() const { return static_cast<int>(entries_.size()); }
  TSHistoryItem& Items(int index) const;  // throws std::out_of_range
  const std::vector<std::unique_ptr<TSHistoryItem>>& Entries() const { return entries_; }

  // The oldest entry whose Url equals `url` without regard to case, or null.
  TSHistoryItem* FindByUrl(const std::string& url) const;
  bool Contains(const std::string& url) const { return FindByUrl(url) != nullptr; }

  // Announces the removal through the controller's OnHistoryRemoved; ignores a bad index.
  void RemoveAt(int index);
  // Removes the newest entry with the same Filename as `entry` (letter case counts).
  void RemoveEntry(const TSHistoryItem& entry, bool notify);
  void ClearCategory(int32_t id);
  // Removes the oldest entries while there are more than the option LimitHistory.
  void Trim();

  // Replaces the entries with the element's, without trimming; null gives an empty history.
  // Entries with an unreadable date are dropped. False when the reading stopped early.
  bool LoadFromXml(const TXuXmlElem* elem);
  // Appends the "History" element to `parent`.
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

 private:
  void Remove(size_t index, bool notify);

  std::vector<std::unique_ptr<TSHistoryItem>> entries_;
};
