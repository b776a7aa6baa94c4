#pragma once

#include <cstdint>
#include <string>

class TXuXmlElem;
class TXuXmlElems;

constexpr int32_t kStartPointNew = 1;
constexpr int32_t kStartPointProcessed = 5;

// Where a project begins. The kinds add their own limits and stored fields; reading and writing
// share one order: the base's values, then the kind's.
class TStartPoint {
 public:
  explicit TStartPoint(std::string id) : Id(std::move(id)) {}
  virtual ~TStartPoint() = default;
  TStartPoint(const TStartPoint&) = delete;
  TStartPoint& operator=(const TStartPoint&) = delete;

  std::string Address;
  int32_t Status = kStartPointNew;
  std::string Id;

  // Stops at the first missing value and returns false; what was read before it stays.
  bool LoadFromXml(const TXuXmlElem& elem);
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;
  virtual bool Accepts(const std::string& url) const;
  // An address typed without a scheme ("127.0.0.1:8080/") is read in the kind's own.
  void CompleteAddress();

 protected:
  virtual const char* TypeName() const = 0;
  // "http://" or "ftp://"; empty: the address is taken as written.
  virtual const char* DefaultScheme() const { return ""; }
  virtual bool ReadFields(const TXuXmlElem& elem) = 0;
  virtual void WriteFields(TXuXmlElem& elem) const = 0;
  // A missing child reads as -1 ("none", "no limit"), as does a text that is no 32-bit number.
  static int32_t ReadInt32OrNone(const TXuXmlElem& elem, const std::string& name);
};
