#pragma once

#include "project/ClassStartPoint.h"

// An FTP start point: how many directories below the start a listing may go (-1: no limit).
class TFStartPoint : public TStartPoint {
 public:
  using TStartPoint::TStartPoint;
  int32_t Level = -1;

 protected:
  const char* TypeName() const override { return "Ftp"; }
  const char* DefaultScheme() const override { return "ftp://"; }
  bool ReadFields(const TXuXmlElem& elem) override;
  void WriteFields(TXuXmlElem& elem) const override;
};
