/*
 * Decides from a TPopupWindow alone whether the popup killer closes it. WatchedBrowser matches the
 * exact window class against the browser families the flags turn on. Candidate keeps only normal
 * top-level windows that are shown or minimised. MatchingRule tries the size-and-place heuristic
 * before the title patterns.
 */
#include "popups/PopupRules.h"

#include <algorithm>

#include "core/StrUtils.h"
#include "engine/ClassUtils.h"

namespace popuprules {

namespace {

// The window classes of the browsers, by the option that watches them.
const char* const kChromium[] = {"Chromium",       "chromium",       "Chromium-browser",
                                 "Google-chrome",  "google-chrome",  "Google-chrome-beta",
                                 "Microsoft-edge", "microsoft-edge", "Brave-browser",
                                 "brave-browser",  "Vivaldi-stable", "vivaldi-stable"};
const char* const kFirefox[] = {"firefox", "Firefox", "Firefox-esr", "firefox-esr"};
const char* const kOpera[] = {"Opera", "opera"};

template <size_t N>
bool OneOf(const std::string& name, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* candidate) { return name == candidate; });
}

}  // namespace

bool WatchedBrowser(const std::string& windowClass, const TPopupFlags& flags) {
  return (flags.Explorer && OneOf(windowClass, kChromium)) ||
         (flags.Netscape && OneOf(windowClass, kFirefox)) ||
         (flags.Opera && OneOf(windowClass, kOpera));
}

bool Candidate(const TPopupWindow& window, const TPopupFlags& flags) {
  return WatchedBrowser(window.Class, flags) && !window.OverrideRedirect && !window.Transient &&
         window.Type == TPopupWindow::TType::Normal && (window.Viewable || window.Minimised);
}

bool LooksLikePopup(const TPopupWindow& window, int screenWidth, int screenHeight) {
  if (!window.Viewable || window.Minimised) return false;
  // A window whose corner lies past the right or bottom edge counts whatever its size; on a
  // 1920x1080 screen, Left 2000 is enough.
  if (window.Left > screenWidth || window.Top > screenHeight) return true;
  const int w = window.Width;
  const int h = window.Height;
  // For example, 400x100 fits the first band and 220x220 the second; 300x300 fits neither, and
  // height 200 with width 220 fits the second.
  return (h >= 50 && h <= 200 && w >= 350 && w <= 550) ||
         (h >= 200 && h <= 250 && w >= 200 && w <= 250);
}

std::optional<TPopupRule> MatchingRule(const TPopupWindow& window, const TPopupFlags& flags,
                                       int screenWidth, int screenHeight,
                                       const std::vector<std::string>& patterns) {
  // A window without WM_DELETE_WINDOW never matches, since Close can only ask through that
  // protocol.
  if (!window.AcceptsDelete || !Candidate(window, flags)) return std::nullopt;
  if (flags.Heuristic && LooksLikePopup(window, screenWidth, screenHeight))
    return TPopupRule{true, {}};
  // The title is lower-cased to meet the lower-cased patterns; the first pattern that matches, in
  // list order, names the rule.
  const std::string title = LowerCase(window.Title);
  for (const std::string& pattern : patterns)
    if (!pattern.empty() && TSUtils::MatchMask(pattern, title)) return TPopupRule{false, pattern};
  return std::nullopt;
}

}  // namespace popuprules
