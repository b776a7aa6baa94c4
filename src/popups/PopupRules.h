#pragma once

#include <string>
#include <vector>

#include "popups/PopupWindow.h"

// The rules that make a window a popup to close.
namespace popuprules {

// The browser a window class belongs to is watched.
bool WatchedBrowser(const std::string& windowClass, const TPopupFlags& flags);
// A main window of a watched browser: menus, drop-downs, tooltips (override-redirect),
// transient windows and typed dialogs, utilities and notifications (its save dialogs) never are,
// nor a window hidden by its program (neither shown nor minimised).
bool Candidate(const TPopupWindow& window, const TPopupFlags& flags);
// By size and place: shown, not minimised, and beyond the screen's right or bottom edge, or
// 350-550 wide and 50-200 high, or 200-250 square-ish.
bool LooksLikePopup(const TPopupWindow& window, int screenWidth, int screenHeight);
// The lower-cased title matches one of the lower-cased patterns ("*" wildcards).
bool TitleMatches(const std::string& title, const std::vector<std::string>& patterns);
// All of it: a candidate that the heuristic (when on) or a title pattern names, and that can be
// asked to close.
bool IsPopup(const TPopupWindow& window, const TPopupFlags& flags, int screenWidth,
             int screenHeight, const std::vector<std::string>& patterns);

}  // namespace popuprules
