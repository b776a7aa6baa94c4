#pragma once

#include <string>
#include <vector>

#include "capture/CaptureDialogs.h"

class TSucker;
class TSDownload;

// The capture rules: whether a URL handed over by the browser (or another instance) is taken,
// left to the browser or blocked as a banner, and the other routes by which URLs arrive (the
// clipboard, drops, pasted lines). Runs on the main thread.
class TSCapture {
 public:
  TSCapture(TSucker& sucker, TCaptureDialogs& dialogs);
  void SetDialogs(TCaptureDialogs& dialogs) { dialogs_ = &dialogs; }

  // A hand-over: 0 not taken (the browser keeps it), 1 taken, 2 blocked.
  int HandleCapture(const std::string& text);
  // Offers a URL for download (the add dialog when MonitorPrompt is on); the created record,
  // or null. Only http, https and ftp URLs are offered. The caller kicks the schedulers.
  TSDownload* AddPrompt(const std::string& url, const std::string& referer = "",
                        const std::string& filename = "");
  // Adds a banner filter unless the same one exists; the reason when the pattern is refused.
  std::string AddFilter(const std::string& pattern);
  // The banner filters for the browser to block itself, one a line; empty while Filtering is
  // off. A pattern spanning lines cannot be told apart from two, so it is left out.
  std::string FilterList() const;
  // The browser extension's menu titles in the language of the window, one "key<TAB>title" a
  // line, keyed as the extension's own locales are (PopupDownBy, PopupAll, PopupBanner).
  static std::string MenuTitles();
  // Opens url in the user's browser (xdg-open, never waited for) without taking it back when
  // the browser hands it over: it becomes the last captured URL, dated beyond the repeat
  // window, so that hand-over answers 0 and is not blocked as a repeated click. False when
  // xdg-open could not be started.
  bool OpenInBrowser(const std::string& url);
  // The clipboard now holds `text`: a copied link with a monitored extension is offered.
  void ClipboardChanged(const std::string& text);
  // Each URL of pasted or dropped text (a line with a URL or an anchor) is offered: one at a
  // time, or while the add dialog is on, several together in one "Add Urls" window. The last
  // one offered, empty when none.
  std::string OfferLines(const std::string& text);

  // The URLs that OfferLines finds in text, in order.
  static std::vector<std::string> UrlsInLines(const std::string& text);
  // http, https or ftp, in any case.
  static bool IsCapturable(const std::string& url);

 private:
  // Step 4: the monitoring rules for a plain URL; empty when it is taken, else why it is left to
  // the browser.
  std::string MonitorRules(const std::string& url);
  bool RecentlyCaptured(const std::string& text) const;
  // The web or FTP download of the URL (news is not searched); null when none.
  TSDownload* ListedDownload(const std::string& url) const;
  void RememberCapture(const std::string& url);
  // Step 8: adds the taken URL; false when no record came of it.
  bool Take(const std::string& url, const std::string& referer, const TAddRequest* dialog,
            bool update);

  TSucker& sucker_;
  TCaptureDialogs* dialogs_;
};
