#pragma once

#include "project/ClassHLinkHandler.h"

// The http and ftp URLs written in news articles.
class TSHNewsLinks : public TSHLinkHandler {
 public:
  TSHNewsLinks() : TSHLinkHandler("NewsLinks") {}

  bool Add(const std::string& text);

 protected:
  void Analyse() override;
};
