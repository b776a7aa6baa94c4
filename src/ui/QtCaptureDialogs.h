#pragma once

#include <functional>
#include <string>

#include "capture/CaptureDialogs.h"

class QWidget;
class TSucker;

// The capture questions asked on the desktop. The modal ones keep the sender waiting for the
// answer; Add Filter and "Add Urls" open windows of their own and return at once.
class TQtCaptureDialogs : public TCaptureDialogs {
 public:
  // Adds a banner filter; the reason when refused.
  using TAddFilter = std::function<std::string(const std::string& pattern)>;

  // `owner` (the main window) outlives every window opened here.
  TQtCaptureDialogs(TSucker& sucker, TAddFilter addFilter, QWidget* owner);

  // On X11 the server's state, so Ctrl held in the browser counts; on Wayland only while Morvex
  // has the focus.
  bool CtrlHeld() override;
  TAddAnswer AskAdd(TAddRequest& request) override;
  TRepeatChoice AskRepeat(TRepeatForm form, const std::string& url, TUrlOrigin origin) override;
  void OfferFilter(const std::string& imageUrl, const std::string& proposal) override;
  void OfferUrls(const std::string& text) override;

 private:
  TSucker& sucker_;
  TAddFilter addFilter_;
  QWidget* owner_;
};
