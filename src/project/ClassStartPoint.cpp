/*
 * Reads and writes the fields every start point kind shares (Address, Status, Id), each as a child
 * element, and then passes the same element to the kind's ReadFields or WriteFields, so the base
 * values always come first. ToXml writes the "Type" attribute that the list reads back to choose
 * which kind to create. CompleteAddress adds the kind's default scheme to an address typed without
 * one.
 */
#include "project/ClassStartPoint.h"

#include "core/StrUtils.h"
#include "core/XuXml.h"
#include "net/HttpUrl.h"
#include "project/StoredNumber.h"

bool TStartPoint::LoadFromXml(const TXuXmlElem& elem) {
  const TXuXmlElems& children = elem.Elems();
  const TXuXmlElem* address = children.Find("Address");
  if (!address) return false;
  Address = address->Value;
  const TXuXmlElem* status = children.Find("Status");
  if (!status) return false;
  // Text that is no 32-bit number gives -1, not kStartPointNew, and the read still continues as a
  // success.
  Status = ParseInt32(status->Value).value_or(-1);
  const TXuXmlElem* id = children.Find("Id");
  if (!id) return false;
  Id = id->Value;
  return ReadFields(elem);
}

TXuXmlElem& TStartPoint::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("StartPoint");
  elem.Props().Add("Type", TypeName());
  elem.Elems().AddValue("Address", Address);
  elem.Elems().AddInt64("Status", Status);
  elem.Elems().AddValue("Id", Id);
  WriteFields(elem);
  return elem;
}

void TStartPoint::CompleteAddress() {
  const std::string address = Trim(Address);
  if (*DefaultScheme() && !address.empty() && !THttpUrl::NamesScheme(address)) {
    Address = DefaultScheme() + address;
  }
}

// The base kind accepts every URL; a kind with a mask narrows this.
bool TStartPoint::Accepts(const std::string&) const {
  return true;
}

int32_t TStartPoint::ReadInt32OrNone(const TXuXmlElem& elem, const std::string& name) {
  const TXuXmlElem* child = elem.Elems().Find(name);
  return child ? ParseInt32(child->Value).value_or(-1) : -1;
}
