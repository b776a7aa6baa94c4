/*
 * Loads and saves the FTP start point's depth limit as its "Level" element.
 */
#include "project/ClassFStartPoint.h"

#include "core/XuXml.h"

bool TFStartPoint::ReadFields(const TXuXmlElem& elem) {
  Level = ReadInt32OrNone(elem, "Level");
  return true;
}

void TFStartPoint::WriteFields(TXuXmlElem& elem) const {
  elem.Elems().AddInt64("Level", Level);
}
