/*
 * Forwards export, loading and saving to the shared TLinkList, saving under the list name each
 * subclass passed in.
 */
#include "project/ClassHLinkHandler.h"

#include "core/Messages.h"

void TSHLinkHandler::Export(const std::string& fileName) const {
  links_.Export(fileName, Msg().HtmlLinks);
}

void TSHLinkHandler::ExportSelection(const std::string& fileName, const std::string& filter) const {
  links_.ExportSelection(fileName, filter);
}

bool TSHLinkHandler::LoadFromXml(const TXuXmlElem& elem) {
  // Load reports nothing back, so this load never fails.
  links_.Load(elem);
  return true;
}

TXuXmlElem& TSHLinkHandler::ToXml(TXuXmlElems& parent) const {
  return links_.Save(parent, listName_);
}
