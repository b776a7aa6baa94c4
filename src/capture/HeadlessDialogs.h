#pragma once

#include "capture/CaptureDialogs.h"

class TSucker;

// The capture questions without a desktop: each has a fixed answer, and the log tells which.
// Ctrl is never held. The add dialog counts as Ok with what it proposes; a repeat of a URL in the
// history as "Check for Update" (only a changed file is fetched), of a listed one as "Do
// nothing"; no filter is added (a proposal is meant to be edited); a page's links are all added
// with the page as referer, unless they are so many that the user would have been asked.
class THeadlessDialogs : public TCaptureDialogs {
 public:
  explicit THeadlessDialogs(TSucker& sucker) : sucker_(sucker) {}

  bool CtrlHeld() override { return false; }
  TAddAnswer AskAdd(TAddRequest& request) override;
  TRepeatChoice AskRepeat(TRepeatForm form, const std::string& url, TUrlOrigin origin) override;
  void OfferFilter(const std::string& imageUrl, const std::string& proposal) override;
  void OfferUrls(const std::string& text) override;

 private:
  TSucker& sucker_;
};
