/*
 * Runs the popup killer against real X windows on an Xvfb display of 1280 x 800, with TestWindows
 * making browser and other windows and reporting which of them were asked to close. Each test
 * loads options, starts the watchers, creates windows and pumps the fixture's loop until the
 * expected asks arrive or 30 seconds pass, polling the windows on every turn. The cases cover the
 * size and title rules, windows that must be spared, rule changes while running, a real window
 * manager, focus, and the notice that switches a rule off.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "popups/ClassPopup.h"
#include "popups/RuleTitles.h"
#include "support/Process.h"
#include "support/SuckerFixture.h"
#include "support/TestWindows.h"
#include "support/XvfbServer.h"

namespace {

using Spec = TestWindows::Spec;

// change lets a case alter one field of the spec, such as Transient or Type, without a helper for
// every field.
Spec Window(const char* windowClass, const char* title, int left, int top, int width, int height,
            const std::function<void(Spec&)>& change = nullptr) {
  Spec spec;
  spec.Class = windowClass;
  spec.Title = title;
  spec.Left = left;
  spec.Top = top;
  spec.Width = width;
  spec.Height = height;
  if (change) change(spec);
  return spec;
}

// The search restarts one character after each hit, so overlapping matches count: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The popup killer on a virtual X display (1280 x 800), among windows of browsers and other
// programs that the test makes.
class PopupKillerITest : public SuckerFixture {
 protected:
  // DISPLAY points at the Xvfb server and the Wayland variables are removed, so nothing in the
  // environment points at a Wayland session.
  PopupKillerITest() : xvfb(MORVEX_TEST_SERVERS), windows(xvfb.Display()) {
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
  }
  ~PopupKillerITest() override {
    // The killer is reset in the body because members are destroyed after it; this way the killer
    // stops before the windows and the Xvfb server go away.
    sucker->PopupKiller.reset();
    unsetenv("DISPLAY");
  }
  void Start(const std::string& options) {
    // Every Start adds the title pattern *Casino*, which the cases expect to match "casino" in any
    // letter case. Because of the ASSERT, a killer that does not run ends only Start, not the
    // calling test.
    LoadOptions(options + "<PopupTitles><Item Value=\"*Casino*\"/></PopupTitles>");
    sucker->StartWatchers();
    ASSERT_TRUE(sucker->PopupKiller->Running());
  }
  // Runs the loop until the condition holds, handling the windows' messages meanwhile.
  bool Await(const std::function<bool()>& condition) {
    // Polling inside the condition lets the test's windows answer the display's messages, close
    // requests included, while the test waits.
    return loop.pumpUntil(
        [&] {
          windows.Poll();
          return condition();
        },
        std::chrono::seconds(30));
  }

  // A few of the killer's passes, the windows' messages handled meanwhile.
  void Idle() {
    // The condition is always false, so this always runs the full 1.5 seconds.
    loop.pumpUntil(
        [&] {
          windows.Poll();
          return false;
        },
        std::chrono::milliseconds(1500));
  }

  // Declared before windows, so the server exists when windows is built from its display name.
  XvfbServer xvfb;
  TestWindows windows;
};

// -1 switches an option on and 0 off. Closed are the small, square, off-screen and casino-titled
// windows, plus one that ignores the request and is asked again. Spared are large windows,
// transient and dialog windows, override-redirect menus, windows without WM_DELETE_WINDOW, and
// XTerm and Firefox while PopupNetscape is off.
TEST_F(PopupKillerITest, ClosesExactlyThePopupsTheRulesName) {
  Start(
      "<DetailLog>-1</DetailLog><PopupExplorer>-1</PopupExplorer><PopupNetscape>0</PopupNetscape>"
      "<PopupHeuristic>-1</PopupHeuristic>");
  const struct {
    const char* name;
    Spec spec;
    bool closed;
  } cases[] = {
      {"small", Window("Chromium", "Ad", 100, 100, 500, 150), true},
      {"square", Window("Chromium", "Ad", 600, 100, 220, 220), true},
      {"off-screen", Window("Chromium", "Elsewhere", 1300, 100, 800, 600), true},
      {"casino", Window("Chromium", "BIG CASINO NIGHT", 0, 0, 900, 700), true},
      {"stays",
       Window("Chromium", "casino that stays", 0, 0, 900, 700,
              [](Spec& s) { s.CloseWhenAsked = false; }),
       true},
      {"large", Window("Chromium", "News", 0, 0, 900, 700), false},
      {"transient",
       Window("Chromium", "Save File", 100, 300, 500, 150, [](Spec& s) { s.Transient = true; }),
       false},
      {"dialog",
       Window("Chromium", "Casino?", 100, 300, 500, 150,
              [](Spec& s) { s.Type = "_NET_WM_WINDOW_TYPE_DIALOG"; }),
       false},
      {"menu",
       Window("Chromium", "", 100, 500, 400, 120, [](Spec& s) { s.OverrideRedirect = true; }),
       false},
      {"no delete",
       Window("Chromium", "casino", 100, 300, 500, 150, [](Spec& s) { s.AcceptsDelete = false; }),
       false},
      {"xterm", Window("XTerm", "casino", 100, 100, 500, 150), false},
      {"firefox", Window("firefox", "casino", 100, 100, 500, 150), false},
  };
  std::set<std::string> expected;
  for (const auto& c : cases) {
    windows.Create(c.name, c.spec);
    if (c.closed) expected.insert(c.name);
  }
  // Waits until the set of asked windows equals the expected set exactly, so an extra ask fails
  // too.
  ASSERT_TRUE(Await([&] { return windows.AskedNames() == expected; }));
  // The one that stays is asked again later, with every other window judged meanwhile; it
  // counts once.
  ASSERT_TRUE(Await([&] { return windows.Asked("stays") >= 2; }));
  // Rechecked after "stays" has been asked twice, because by then every other window has been
  // judged again and none may have been added.
  EXPECT_EQ(windows.AskedNames(), expected);
  // "stays" counts once, so the total is five even though it was asked at least twice.
  EXPECT_EQ(sucker->StatPopups, static_cast<int32_t>(expected.size()));
  const std::string log = Log();
  EXPECT_EQ(Count(log, "POPUP: Closed Chromium \"casino that stays\""), 1) << log;
  EXPECT_EQ(Count(log, "POPUP: Closed Chromium \"BIG CASINO NIGHT\""), 1) << log;
  // One sound per popup.
  EXPECT_EQ(Count(log, "Play Sound PopupKilled"), static_cast<int>(expected.size())) << log;
}

// At first PopupNetscape is off and "Poker Night" matches no pattern; the sentinel comes last, so
// once it is asked, the earlier windows have been judged and spared.
TEST_F(PopupKillerITest, PatternsAndFlagsReplacedWhileRunning) {
  Start("<PopupExplorer>-1</PopupExplorer><PopupHeuristic>0</PopupHeuristic>");
  windows.Create("first", Window("Chromium", "Poker Night", 0, 0, 900, 700));
  windows.Create("fox", Window("Firefox", "casino", 0, 0, 900, 700));
  windows.Create("sentinel", Window("Chromium", "casino", 0, 0, 900, 700));
  ASSERT_TRUE(Await([&] { return windows.Asked("sentinel") > 0; }));
  EXPECT_EQ(windows.Asked("first"), 0);
  // What the "Add Popup Rule" dialog offers: the Chromium windows' titles, Firefox unwatched.
  TPopupFlags chromium;
  chromium.Explorer = true;
  // With only the Explorer flag, the rule dialog is expected to offer just "Poker Night".
  EXPECT_EQ(DesktopRuleTitles(chromium), std::vector<std::string>{"Poker Night"});
  // The pattern is added to PopupTitles directly, and ApplyWatchers is then called so the running
  // killer picks up both the new flag and *poker*.
  sucker->ChangeOptions([](TSOptions& options) { options.PopupNetscape = true; });
  sucker->PopupTitles.Elems().Add("Item").Props().Add("Value", "*poker*");
  sucker->ApplyWatchers();
  ASSERT_TRUE(Await([&] { return windows.Asked("first") > 0 && windows.Asked("fox") > 0; }));
  // All flags off: the thread ends.
  sucker->ChangeOptions([](TSOptions& options) {
    options.PopupExplorer = options.PopupNetscape = options.PopupOpera = false;
  });
  // Checked straight after ChangeOptions with no waiting, so switching every browser flag off must
  // have stopped the thread by the time the call returns.
  EXPECT_FALSE(sucker->PopupKiller->Running());
}

TEST_F(PopupKillerITest, UnderAWindowManager) {
  // Runs a real window manager so frames, mapping and minimising happen as on a desktop; its log
  // is shown when it fails to start.
  ChildProcess openbox("/usr/bin/openbox", {"--sm-disable"}, home.file("openbox.log"));
  ASSERT_TRUE(WaitFor([&] { return windows.ManagerRuns(); }, std::chrono::seconds(20)))
      << "openbox did not start (Debian package openbox): "
      << ReadFileText(home.file("openbox.log"));
  // The frame counts: 480 x 130 inside is still small outside; the minimised one is closed for
  // its title only. None takes the focus: a focused window is the user's.
  const auto unfocused = [](Spec& s) { s.TakesFocus = false; };
  windows.Create("framed", Window("Chromium", "Ad", 100, 100, 480, 130, unfocused));
  windows.Create("big", Window("Chromium", "News", 0, 0, 900, 700, unfocused));
  windows.Create("small but minimised", Window("Chromium", "News", 300, 300, 500, 150, unfocused));
  windows.Create("minimised casino", Window("Chromium", "casino", 0, 0, 900, 700, unfocused));
  // All four windows must be managed before any is minimised and before the killer starts, so the
  // killer sees frames and states already in place.
  ASSERT_TRUE(Await([&] {
    for (const char* name : {"framed", "big", "small but minimised", "minimised casino"})
      if (!windows.Managed(name)) return false;
    return true;
  })) << ReadFileText(home.file("openbox.log"));
  // Retried inside Await until the manager has minimised both windows.
  ASSERT_TRUE(Await([&] {
    return windows.Minimise("small but minimised") && windows.Minimise("minimised casino");
  }));
  Start("<PopupExplorer>-1</PopupExplorer><PopupHeuristic>-1</PopupHeuristic>");
  // Closed for its title alone, since a minimised window is not judged by size.
  ASSERT_TRUE(Await([&] { return windows.Asked("minimised casino") > 0; }));
  ASSERT_TRUE(Await([&] { return windows.Asked("framed") > 0; }));
  // The sentinel is created after the first asks, so once it is asked, the checks on "big" and
  // "small but minimised" that follow come from a later pass.
  windows.Create("sentinel", Window("Chromium", "casino", 0, 0, 900, 700, unfocused));
  ASSERT_TRUE(Await([&] {
    if (windows.Asked("sentinel") > 0) return true;
    windows.Managed("sentinel");
    return false;
  }));
  EXPECT_EQ(windows.Asked("big"), 0);
  EXPECT_EQ(windows.Asked("small but minimised"), 0);
  // The manager focuses a window that takes the focus when it appears: the user's app window.
  windows.Create("app", Window("Chromium", "Chat", 100, 100, 500, 160));
  windows.Create("last", Window("Chromium", "casino", 0, 0, 900, 700, unfocused));
  ASSERT_TRUE(Await([&] {
    if (windows.Asked("last") > 0) return true;
    windows.Managed("last");
    windows.Managed("app");
    return false;
  }));
  EXPECT_EQ(windows.Asked("app"), 0);
}

// With empty options the killer does not run, so even a small Chromium window that the size rule
// would close stays.
TEST_F(PopupKillerITest, OffByDefaultSoAnAppWindowStays) {
  LoadOptions("");
  sucker->StartWatchers();
  EXPECT_FALSE(sucker->PopupKiller->Running());
  windows.Create("app", Window("Chromium", "Chat", 100, 100, 500, 160));
  Idle();
  EXPECT_EQ(windows.Asked("app"), 0);
}

// Once the user has focused a window it is never closed, even after the focus moves on to another
// program.
TEST_F(PopupKillerITest, NeverClosesAWindowTheUserWorkedWith) {
  Start("<PopupExplorer>-1</PopupExplorer><PopupHeuristic>-1</PopupHeuristic>");
  windows.Create("worked with", Window("Chromium", "Chat", 100, 100, 500, 160));
  windows.Focus("worked with");
  windows.Create("untouched", Window("Chromium", "Ad", 100, 300, 500, 160));
  ASSERT_TRUE(Await([&] { return windows.Asked("untouched") > 0; }));
  // The focus gone to another program: what the user did still counts.
  windows.Create("terminal", Window("XTerm", "shell", 0, 0, 900, 700));
  windows.Focus("terminal");
  windows.Create("sentinel", Window("Chromium", "casino", 0, 0, 900, 700));
  ASSERT_TRUE(Await([&] { return windows.Asked("sentinel") > 0; }));
  EXPECT_EQ(windows.Asked("worked with"), 0);
}

TEST_F(PopupKillerITest, EveryCloseOffersToStopTheRuleThatClosed) {
  std::vector<std::pair<std::string, std::function<void()>>> notices;
  // The notice hook is replaced to record each text and its action; calling the action stands for
  // the user pressing the button.
  sucker->Outputs.ShowNotice = [&](const std::string& title, const std::string& text,
                                   const std::string& action, std::function<void()> act) {
    EXPECT_EQ(title, "Window closed");
    EXPECT_EQ(action, "Stop closing such windows");
    notices.emplace_back(text, std::move(act));
  };
  Start("<PopupExplorer>-1</PopupExplorer><PopupHeuristic>-1</PopupHeuristic>");
  windows.Create("small", Window("Chromium", "Ad", 100, 100, 500, 150));
  ASSERT_TRUE(Await([&] { return notices.size() == 1; }));
  EXPECT_EQ(notices[0].first, "Morvex closed \"Ad\": it looked like an advertising popup.");
  // Stops the size rule, so PopupHeuristic turns off and "small again" is later left open.
  notices[0].second();
  EXPECT_FALSE(sucker->Options.PopupHeuristic);
  // "small again" is spared by the size rule now being off, while "casino" is still closed by its
  // title and produces the second notice.
  windows.Create("small again", Window("Chromium", "Ad", 100, 300, 500, 150));
  windows.Create("casino", Window("Chromium", "Big Casino", 0, 0, 900, 700));
  ASSERT_TRUE(Await([&] { return notices.size() == 2; }));
  notices[1].second();
  // The pattern added by Start was the only title rule, so stopping it leaves the list empty.
  EXPECT_EQ(sucker->PopupTitles.Elems().Count(), 0);
  windows.Create("casino again", Window("Chromium", "Big Casino", 0, 0, 900, 700));
  Idle();
  // Neither "again" window was asked, because both rules that closed their predecessors are off.
  EXPECT_EQ(windows.AskedNames(), (std::set<std::string>{"small", "casino"}));
  const std::string log = Log();
  EXPECT_NE(log.find("POPUP: Closed Chromium \"Ad\" (size and place)"), std::string::npos) << log;
  EXPECT_NE(log.find("POPUP: No longer closing windows by size and place"), std::string::npos);
  EXPECT_NE(log.find("POPUP: No longer closing windows by title *casino*"), std::string::npos);
}

}  // namespace
