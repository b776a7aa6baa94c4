#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace remote {

// What the server remembers about each client address, with a bounded number of addresses:
// an entry untouched for `forget` is dropped, and when the table is full the entry touched
// longest ago makes room, so a client changing its address cannot grow it. Not locked.
template <class T>
class TPeerTable {
 public:
  using Clock = std::chrono::steady_clock;

  TPeerTable(size_t capacity, Clock::duration forget) : capacity_(capacity), forget_(forget) {}

  // The peer's entry (a fresh T when it had none or it was forgotten), marked as touched now.
  T& Touch(const std::string& peer, Clock::time_point now) {
    auto found = entries_.find(peer);
    if (found != entries_.end() && now - found->second.touched >= forget_) {
      entries_.erase(found);
      found = entries_.end();
    }
    if (found == entries_.end()) {
      if (entries_.size() >= capacity_) MakeRoom(now);
      found = entries_.emplace(peer, TEntry{}).first;
    }
    found->second.touched = now;
    return found->second.value;
  }

  void Erase(const std::string& peer) { entries_.erase(peer); }
  size_t Size() const { return entries_.size(); }

 private:
  struct TEntry {
    T value{};
    Clock::time_point touched;
  };

  void MakeRoom(Clock::time_point now) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (now - it->second.touched >= forget_) {
        it = entries_.erase(it);
        continue;
      }
      if (oldest == entries_.end() || it->second.touched < oldest->second.touched) oldest = it;
      ++it;
    }
    if (entries_.size() >= capacity_ && oldest != entries_.end()) entries_.erase(oldest);
  }

  size_t capacity_;
  Clock::duration forget_;
  std::unordered_map<std::string, TEntry> entries_;
};

}  // namespace remote
