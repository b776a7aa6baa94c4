#pragma once

#include "project/ClassHandler.h"
#include "project/LinkList.h"

// A handler whose entries are URLs (page links, news links), stored as "Link" elements in a
// list element of the kind's name.
class TSHLinkHandler : public TSHandler {
 public:
  const TLinkList& Links() const { return links_; }
  // Throws std::system_error when the file cannot be written.
  void Export(const std::string& fileName) const;
  // Only the links containing the filter (letter case counts); an empty one selects none.
  void ExportSelection(const std::string& fileName, const std::string& filter) const;

  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;
  int Count() const override { return links_.Count(); }

 protected:
  explicit TSHLinkHandler(const char* listName) : listName_(listName) {}
  TLinkList links_;

 private:
  const char* listName_;
};
