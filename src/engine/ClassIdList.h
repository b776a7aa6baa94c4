#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class TDownThread;

// The running transfer threads of one download, by identifier. The threads own themselves;
// an entry only lets the download reach a thread until the thread's end notice removes it.
class TSIdList {
 public:
  void Add(int id, TDownThread* thread) { items_.emplace_back(id, thread); }
  // Removes every entry with that identifier; whether one was there.
  bool RemoveById(int id);
  void Delete(int index) { items_.erase(items_.begin() + index); }
  int Count() const { return static_cast<int>(items_.size()); }
  TDownThread* Thread(int index) const { return items_[static_cast<size_t>(index)].second; }

 private:
  std::vector<std::pair<int, TDownThread*>> items_;
};
