#pragma once

#include <cstdint>
#include <list>

class TXuXmlElem;
class TXuXmlElems;

// What remains of a download: Start is the first missing byte, Length the bytes missing from
// there (0 when the size is unknown). Kept current while a transfer works on it, so the saved
// parts always describe what is still missing.
struct TSPart {
  int64_t Start = 0;
  int64_t Length = 0;
  bool InUse = false;
};

// A list: transfers hold on to their part while others are added and removed.
using TSParts = std::list<TSPart>;

void LoadParts(const TXuXmlElems& recordChildren, TSParts& parts);
void SaveParts(const TSParts& parts, TXuXmlElems& recordChildren);
