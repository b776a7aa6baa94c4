#pragma once

#include "project/ClassHandler.h"
#include "project/LinkList.h"

// The http and ftp URLs written in news articles.
class TSHNewsLinks : public TSHandler {
 public:
  bool Add(const std::string& text);
  void Export(const std::string& fileName) const;
  void ExportSelection(const std::string& fileName, const std::string& filter) const;
  const TLinkList& Links() const { return links_; }

  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;
  int Count() const override { return links_.Count(); }

 protected:
  void Analyse() override;

 private:
  TLinkList links_;
};
