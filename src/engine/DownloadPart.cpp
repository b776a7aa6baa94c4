/*
 * Stores a download's remaining parts in its record as a "Parts" element, with one child per part
 * carrying Start and Length.
 */
#include "engine/DownloadPart.h"

#include "core/XuXml.h"

void LoadParts(const TXuXmlElems& recordChildren, TSParts& parts) {
  parts.clear();
  const TXuXmlElem* list = recordChildren.Find("Parts");
  if (!list) return;
  for (int i = 0; i < list->Elems().Count(); ++i) {
    const TXuXmlProps& props = list->Elems().Item(i).Props();
    // InUse is not stored, so every loaded part starts free. A missing attribute reads as 0.
    parts.push_back({props.ReadInt64("Start", 0), props.ReadInt64("Length", 0), false});
  }
}

void SaveParts(const TSParts& parts, TXuXmlElems& recordChildren) {
  TXuXmlElem& list = recordChildren.Add("Parts");
  for (const TSPart& part : parts) {
    TXuXmlElem& elem = list.Elems().Add("Part");
    elem.Props().AddInt64("Start", part.Start);
    elem.Props().AddInt64("Length", part.Length);
  }
}
