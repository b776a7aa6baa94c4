#pragma once

#include <memory>

#include "project/ClassStartPoint.h"

class TPerlRegex;

// Link steps taken to reach a URL: inside the start address and outside it.
struct TLinkLevels {
  int32_t In = 0;
  int32_t Out = 0;
  bool operator==(const TLinkLevels&) const = default;
};

// A web start point: the depth limits and the URL mask of a crawl. An https link is judged as
// its http form would be, since sites redirect between the two.
class TWStartPoint : public TStartPoint {
 public:
  explicit TWStartPoint(std::string id);
  ~TWStartPoint() override;

  int32_t LevelIn = -1;
  int32_t LevelOut = -1;
  int32_t Level = -1;

  const std::string& Mask() const { return mask_; }
  bool Expert() const { return expert_; }
  // An expert mask is compiled here, once.
  void SetMask(const std::string& mask, bool expert);
  // Why an expert mask does not compile; empty when it does or the mask is a wildcard one.
  std::string MaskError() const;

  // The directory part of Address ("" when it cannot be told); see the tests for its cases.
  std::string BaseUrl() const;
  TLinkLevels NextLevels(const TLinkLevels& page, const std::string& link) const;
  // localName: the file name the download of the link would get.
  bool LevelsAccepted(const TLinkLevels& link, const std::string& localName) const;
  bool Accepts(const std::string& url) const override;

 protected:
  const char* TypeName() const override { return "Http"; }
  const char* DefaultScheme() const override { return "http://"; }
  bool ReadFields(const TXuXmlElem& elem) override;
  void WriteFields(TXuXmlElem& elem) const override;

 private:
  bool MaskMatches(const std::string& url) const;

  std::string mask_;
  bool expert_ = false;
  std::unique_ptr<TPerlRegex> compiled_;
};
