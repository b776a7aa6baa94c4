/*
 * Checks the popup rules on plain TPopupWindow values with no display involved:
 * popuprules::MatchingRule decides whether, and by which rule, a window on a 1280 x 800 screen is
 * closed; WatchedBrowser says which programs a flag covers; RuleTitles lists the titles the rule
 * dialog offers.
 */
#include <gtest/gtest.h>

#include "popups/PopupRules.h"
#include "popups/RuleTitles.h"

namespace {

using TType = TPopupWindow::TType;

// Viewable and AcceptsDelete start true because a window lacking either is never closed, so each
// case changes only what it tests.
TPopupWindow Window(const std::string& windowClass, const std::string& title, int left, int top,
                    int width, int height) {
  TPopupWindow window;
  window.Class = windowClass;
  window.Title = title;
  window.Left = left;
  window.Top = top;
  window.Width = width;
  window.Height = height;
  window.Viewable = true;
  window.AcceptsDelete = true;
  return window;
}

TEST(PopupRules, WhichWindowsAreClosed) {
  TPopupFlags all;
  // Going by the cases, the Explorer flag alone does not cover Firefox; closing by size and place
  // also needs Heuristic.
  all.Explorer = all.Netscape = all.Opera = all.Heuristic = true;
  TPopupFlags chromiumOnly;
  chromiumOnly.Explorer = chromiumOnly.Heuristic = true;
  TPopupFlags titlesOnly;
  titlesOnly.Explorer = true;
  // "*casino*" matches anywhere in the title in any case ("Big CASINO bonus"); "win a prize" has
  // no star, so it must equal the whole title, ignoring case ("Win A Prize" yes, "Win a prize now"
  // no).
  const std::vector<std::string> patterns{"*casino*", "win a prize"};
  // Takes the window by value, applies the change and returns the copy, so one case's change never
  // touches another.
  const auto with = [](TPopupWindow window, auto change) {
    change(window);
    return window;
  };
  const struct {
    const char* name;
    TPopupWindow window;
    TPopupFlags flags;
    bool closed;
  } cases[] = {
      {"small chromium", Window("Chromium", "Ad", 100, 100, 500, 150), all, true},
      {"large chromium", Window("Chromium", "News", 0, 0, 800, 600), all, false},
      {"square chromium", Window("Google-chrome", "x", 10, 10, 220, 240), all, true},
      {"off-screen right", Window("firefox", "x", 1300, 10, 800, 600), all, true},
      {"off-screen below", Window("Firefox-esr", "x", 10, 900, 800, 600), all, true},
      {"on the edge", Window("firefox", "x", 1280, 800, 800, 600), all, false},
      {"title in capitals", Window("Chromium", "Big CASINO bonus", 0, 0, 800, 600), all, true},
      {"exact title", Window("Chromium", "Win A Prize", 0, 0, 800, 600), all, true},
      {"title not whole", Window("Chromium", "Win a prize now", 0, 0, 800, 600), all, false},
      {"another program", Window("XTerm", "casino", 100, 100, 500, 150), all, false},
      {"flag off", Window("firefox", "casino", 100, 100, 500, 150), chromiumOnly, false},
      {"heuristic off", Window("Chromium", "Ad", 100, 100, 500, 150), titlesOnly, false},
      {"opera", Window("Opera", "casino", 0, 0, 800, 600), all, true},
      {"menu",
       with(Window("Chromium", "", 100, 100, 400, 120), [](auto& w) { w.OverrideRedirect = true; }),
       all, false},
      {"transient dialog",
       with(Window("Chromium", "Save File", 100, 100, 500, 150),
            [](auto& w) { w.Transient = true; }),
       all, false},
      {"typed dialog",
       with(Window("firefox", "casino", 100, 100, 500, 150),
            [](auto& w) { w.Type = TType::Dialog; }),
       all, false},
      {"utility",
       with(Window("Chromium", "casino", 0, 0, 500, 150), [](auto& w) { w.Type = TType::Utility; }),
       all, false},
      {"notification",
       with(Window("Chromium", "casino", 0, 0, 500, 150),
            [](auto& w) { w.Type = TType::Notification; }),
       all, false},
      {"minimised small",
       with(Window("Chromium", "Ad", 0, 0, 500, 150),
            [](auto& w) {
              w.Minimised = true;
              w.Viewable = false;
            }),
       all, false},
      {"minimised title",
       with(Window("Chromium", "casino", 0, 0, 800, 600),
            [](auto& w) {
              w.Minimised = true;
              w.Viewable = false;
            }),
       all, true},
      {"withdrawn",
       with(Window("Chromium", "casino", 0, 0, 500, 150), [](auto& w) { w.Viewable = false; }), all,
       false},
      {"no WM_DELETE_WINDOW",
       with(Window("Chromium", "casino", 0, 0, 500, 150), [](auto& w) { w.AcceptsDelete = false; }),
       all, false},
  };
  // The screen size is passed in as 1280 x 800; a window starting at exactly 1280, 800 counts as
  // on screen, while one starting at 1300 counts as off it.
  for (const auto& c : cases)
    EXPECT_EQ(popuprules::MatchingRule(c.window, c.flags, 1280, 800, patterns).has_value(),
              c.closed)
        << c.name;
}

// The rule named is the one "Stop closing such windows" switches off.
TEST(PopupRules, TheRuleThatMatchedIsNamed) {
  TPopupFlags flags;
  flags.Explorer = flags.Heuristic = true;
  // "*poker*" comes first but does not match, so the pattern that did match is the one named. The
  // small window also matches "*casino*", yet the size rule is the one reported: {true, ""}.
  const std::vector<std::string> patterns = {"*poker*", "*casino*"};
  EXPECT_EQ(popuprules::MatchingRule(Window("Chromium", "Casino", 0, 0, 500, 150), flags, 1280, 800,
                                     patterns),
            (TPopupRule{true, ""}));
  EXPECT_EQ(popuprules::MatchingRule(Window("Chromium", "Casino", 0, 0, 900, 700), flags, 1280, 800,
                                     patterns),
            (TPopupRule{false, "*casino*"}));
}

TEST(PopupRules, OnlyTheirFlagWatchesTheBrowsers) {
  // With no flag set, no program is watched, and XTerm is never one.
  TPopupFlags none;
  for (const char* name : {"Chromium", "firefox", "Opera", "XTerm"})
    EXPECT_FALSE(popuprules::WatchedBrowser(name, none)) << name;
  TPopupFlags opera;
  opera.Opera = true;
  EXPECT_TRUE(popuprules::WatchedBrowser("Opera", opera));
  EXPECT_FALSE(popuprules::WatchedBrowser("Chromium", opera));
}

// Offered are the titles of watched windows, once each; empty titles, the two helper titles listed
// here, unwatched programs and override-redirect menus are left out.
TEST(PopupRules, TitlesTheRuleDialogOffers) {
  TPopupFlags chromium;
  chromium.Explorer = true;
  const auto menu = [] {
    TPopupWindow window = Window("Chromium", "Menu", 0, 0, 400, 100);
    window.OverrideRedirect = true;
    return window;
  };
  const std::vector<TPopupWindow> windows{
      Window("Chromium", "Casino Night", 0, 0, 800, 600),
      Window("Chromium", "", 0, 0, 800, 600),
      Window("Chromium", "MTDBOpSink", 0, 0, 800, 600),
      Window("Chromium", "Chrome Helper Window", 0, 0, 800, 600),
      Window("Chromium", "Casino Night", 0, 0, 800, 600),
      Window("firefox", "Fox", 0, 0, 800, 600),
      Window("XTerm", "shell", 0, 0, 800, 600),
      menu()};
  EXPECT_EQ(RuleTitles(windows, chromium), std::vector<std::string>{"Casino Night"});
}

}  // namespace
