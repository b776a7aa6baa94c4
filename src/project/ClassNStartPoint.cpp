/*
 * Loads and saves a news start point's server entry and last scanned article number as the
 * "Server" and "LastHeader" elements.
 */
#include "project/ClassNStartPoint.h"

#include "core/XuXml.h"

bool TNStartPoint::ReadFields(const TXuXmlElem& elem) {
  Server = elem.Elems().ReadString("Server", "");
  LastHeader = ReadInt32OrNone(elem, "LastHeader");
  return true;
}

void TNStartPoint::WriteFields(TXuXmlElem& elem) const {
  elem.Elems().AddValue("Server", Server);
  elem.Elems().AddInt64("LastHeader", LastHeader);
}
