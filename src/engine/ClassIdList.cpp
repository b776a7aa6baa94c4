/*
 * Removes matching entries scanning backward, so each Delete leaves unvisited indexes unchanged.
 */
#include "engine/ClassIdList.h"

bool TSIdList::RemoveById(int id) {
  bool removed = false;
  for (int i = Count() - 1; i >= 0; --i) {
    if (items_[static_cast<size_t>(i)].first == id) {
      Delete(i);
      removed = true;
    }
  }
  return removed;
}
