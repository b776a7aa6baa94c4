/*
 * Keeps the entries as owned pointers in a vector, oldest first, and reads and writes them as one
 * "History" element. Add and LoadFromXml give each new entry the list's Notify flag. Add trims
 * from the front when Limited; RemoveAt and Trim announce each removal to the controller before
 * erasing it, while RemoveEntry leaves that choice to its caller. An entry lives on the heap, so a
 * reference to it stays valid while other entries come and go, until its own removal.
 */
#include "history/ClassHistory.h"

#include <algorithm>
#include <stdexcept>

#include "core/ClassSucker.h"
#include "core/StrUtils.h"
#include "core/XuXml.h"

TSHistoryItem& TSHistory::Add() {
  auto entry = std::make_unique<TSHistoryItem>();
  entry->Notify = Notify;
  entries_.push_back(std::move(entry));
  // Taken before trimming: Trim keeps at least the newest entry, so this still names the one just
  // added.
  TSHistoryItem& added = *entries_.back();
  if (Limited) Trim();
  return added;
}

TSHistoryItem& TSHistory::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("history index " + std::to_string(index) + " out of range");
  }
  return *entries_[static_cast<size_t>(index)];
}

TSHistoryItem* TSHistory::FindByUrl(const std::string& url) const {
  const std::string wanted = LowerCase(url);
  for (const auto& entry : entries_) {
    if (LowerCase(entry->Url) == wanted) return entry.get();
  }
  return nullptr;
}

void TSHistory::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return;
  Remove(static_cast<size_t>(index), true);
}

void TSHistory::RemoveEntry(const TSHistoryItem& entry, bool notify) {
  const std::string filename = entry.Filename;
  // Searching from the back removes the newest of several equal names. The filename is copied
  // first because `entry` may be the very element Remove destroys.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i]->Filename == filename) {
      Remove(i, notify);
      return;
    }
  }
}

void TSHistory::Remove(size_t index, bool notify) {
  // Announced before the erase, so the controller still sees the entry whole.
  if (notify) Sucker()->HistoryRemoved(*entries_[index]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TSHistory::ClearCategory(int32_t id) {
  for (const auto& entry : entries_) {
    if (entry->Cat == id) entry->Cat = 0;
  }
}

void TSHistory::Trim() {
  // At least one entry stays: Add hands its new entry back to be filled.
  const int64_t limit = std::max<int64_t>(Sucker()->Options.LimitHistory, 1);
  while (Count() > limit) RemoveAt(0);
}

bool TSHistory::LoadFromXml(const TXuXmlElem* elem) {
  entries_.clear();
  if (!elem) return true;
  try {
    for (int i = 0; i < elem->Elems().Count(); ++i) {
      auto entry = std::make_unique<TSHistoryItem>();
      entry->Notify = Notify;
      // An entry whose own reading answers false is skipped and the loop goes on; only an
      // exception ends the reading.
      if (entry->LoadFromXml(elem->Elems().Item(i))) entries_.push_back(std::move(entry));
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

TXuXmlElem& TSHistory::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("History");
  for (const auto& entry : entries_) entry->ToXml(elem.Elems());
  return elem;
}
