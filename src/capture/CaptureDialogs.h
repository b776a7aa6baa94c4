#pragma once

#include <cstdint>
#include <string>

// What the add dialog shows and, on Ok, what the user made of it.
struct TAddRequest {
  std::string Url;
  std::string Filename;
  std::string Referer;
  std::string Login;
  std::string Password;
  uint16_t Priority = 100;
  bool AutoStart = true;
};

// The add dialog's buttons, by their results.
enum class TAddAnswer { Ok = 1, Cancel = 2, Ignore = 5 };

// The repeat dialog: for a URL in the history, or one still in a download list.
enum class TRepeatForm { History, Queue };
enum class TRepeatChoice { Again = 1, Nothing = 2, Update = 4, Browser = 5, Priority = 8 };
// Where the URL came from: a click in the browser, or the user's own command line.
enum class TUrlOrigin { Click, CommandLine };

// The questions the capture rules ask, and the state of the Ctrl key. The window asks the user;
// headless mode answers by fixed rules and logs them.
class TCaptureDialogs {
 public:
  virtual ~TCaptureDialogs() = default;

  // Ctrl held down at this moment (MonitorCtrl).
  virtual bool CtrlHeld() = 0;
  // Modal; on Ok `request` holds what the user chose.
  virtual TAddAnswer AskAdd(TAddRequest& request) = 0;
  // Modal; closing without a choice is "Do nothing".
  virtual TRepeatChoice AskRepeat(TRepeatForm form, const std::string& url, TUrlOrigin origin) = 0;
  // The Add Filter window for an image, with the proposed pattern; does not wait.
  virtual void OfferFilter(const std::string& imageUrl, const std::string& proposal) = 0;
  // The "Add Urls" window for a page's links (the whole "$" text); does not wait.
  virtual void OfferUrls(const std::string& text) = 0;
};
