#pragma once

#include <optional>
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
// All of it: the rule that makes a candidate that can be asked to close a popup, the heuristic
// (when on) before the first matching title pattern; none when it is not one.
std::optional<TPopupRule> MatchingRule(const TPopupWindow& window, const TPopupFlags& flags,
                                       int screenWidth, int screenHeight,
                                       const std::vector<std::string>& patterns);

}  // namespace popuprules
