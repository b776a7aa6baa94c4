#pragma once

#include "project/ClassStartPoint.h"

// A news start point: the group's server entry and the last article already scanned (-1 none).
class TNStartPoint : public TStartPoint {
 public:
  using TStartPoint::TStartPoint;
  std::string Server;
  int32_t LastHeader = -1;

 protected:
  const char* TypeName() const override { return "Nntp"; }
  bool ReadFields(const TXuXmlElem& elem) override;
  void WriteFields(TXuXmlElem& elem) const override;
};
