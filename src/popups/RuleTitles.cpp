/*
 * Builds the dialog's list of titles from a window listing, and takes that listing from a
 * short-lived X11 connection, giving nothing when windows cannot be watched or the connection
 * fails.
 */
#include "popups/RuleTitles.h"

#include <algorithm>

#include "popups/ClassPopup.h"
#include "popups/PopupRules.h"
#include "popups/X11Windows.h"

std::vector<std::string> RuleTitles(const std::vector<TPopupWindow>& windows,
                                    const TPopupFlags& flags) {
  std::vector<std::string> titles;
  for (const TPopupWindow& window : windows) {
    const std::string& title = window.Title;
    const std::string helper = " Window";
    // Unlike MatchingRule, this skips only override-redirect windows, so dialogs and transient or
    // hidden windows of the browsers are offered too.
    if (!popuprules::WatchedBrowser(window.Class, flags) || window.OverrideRedirect ||
        title.empty() || title == "MTDBOpSink" ||
        (title.size() >= helper.size() &&
         title.compare(title.size() - helper.size(), helper.size(), helper) == 0) ||
        std::find(titles.begin(), titles.end(), title) != titles.end())
      continue;
    // The linear duplicate check keeps the titles in the order they were first seen.
    titles.push_back(title);
  }
  return titles;
}

std::vector<std::string> DesktopRuleTitles(const TPopupFlags& flags) {
  // Checked first, so no connection is tried under Wayland or without a display; TX11Windows
  // throws when the display cannot be opened or is lost, which yields an empty list.
  if (!TSPopup::Unavailable().empty()) return {};
  try {
    TX11Windows desktop;
    return RuleTitles(desktop.List([&](const std::string& windowClass) {
      return popuprules::WatchedBrowser(windowClass, flags);
    }),
                      flags);
  } catch (const std::exception&) {
    return {};
  }
}
