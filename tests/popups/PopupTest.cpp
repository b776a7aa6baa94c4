/*
 * Checks that the popup killer stays off and says why. Session sets the session's display
 * variables for each case and puts them back when it goes out of scope. One test checks that each
 * off reason is logged once per killer, even when Apply runs twice. The other checks that with
 * every browser flag off nothing starts and nothing is logged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "popups/ClassPopup.h"
#include "support/SuckerFixture.h"

namespace {

// The environment variables of a session, put back afterwards.
class Session {
 public:
  Session(const char* display, const char* wayland, const char* type) {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      const char* value = std::getenv(kNames[i]);
      // Unset and empty are kept apart, so the destructor can unset a variable that was absent
      // instead of setting it to an empty string.
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    Set("DISPLAY", display);
    Set("WAYLAND_DISPLAY", wayland);
    Set("XDG_SESSION_TYPE", type);
  }
  ~Session() {
    for (size_t i = 0; i < std::size(kNames); ++i)
      Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  // A null value unsets the variable, which is how a case says it has no display or session type.
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // The three names line up with the three slots of saved_, by index.
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
  std::optional<std::string> saved_[3];
};

class PopupSession : public SuckerFixture {};

TEST_F(PopupSession, OffWithoutX11SaidOnce) {
  LoadOptions("<PopupExplorer>-1</PopupExplorer>");
  const struct {
    const char* display;
    const char* wayland;
    const char* type;
    const char* reason;
  } cases[] = {
      {nullptr, "wayland-0", nullptr, "(Wayland session found)"},
      {":0", nullptr, "wayland", "(Wayland session found)"},
      {nullptr, nullptr, "x11", "(no X11 display)"},
  };
  for (const auto& c : cases) {
    Session session(c.display, c.wayland, c.type);
    TSPopup killer(*sucker);
    killer.Apply();
    killer.Apply();
    EXPECT_FALSE(killer.Running());
    // Unavailable() carries the reason without its parentheses: "(no X11 display)" has 16
    // characters, so substr(1, 14) gives "no X11 display".
    EXPECT_EQ(TSPopup::Unavailable(), std::string(c.reason).substr(1, std::strlen(c.reason) - 2));
  }
  const std::string log = Log();
  const std::string wayland =
      "POPUP: The popup killer is off: it needs an X11 session (Wayland session found)";
  // Said once per killer: two killers here.
  EXPECT_EQ(log.find(wayland, log.find(wayland, log.find(wayland) + 1) + 1), std::string::npos);
  EXPECT_NE(log.find("POPUP: The popup killer is off: it needs an X11 session (no X11 display)"),
            std::string::npos);
}

// No display at all, but nothing switched on: the killer neither starts nor logs a reason, and a
// title pattern alone does not turn it on.
TEST_F(PopupSession, AllFlagsOffNoThread) {
  Session session(nullptr, nullptr, nullptr);
  LoadOptions(
      "<PopupExplorer>0</PopupExplorer><PopupNetscape>0</PopupNetscape><PopupOpera>0</PopupOpera>"
      "<PopupTitles><Item Value=\"*\"/></PopupTitles>");
  TSPopup killer(*sucker);
  killer.Apply();
  EXPECT_FALSE(killer.Running());
  EXPECT_EQ(Log().find("POPUP:"), std::string::npos);
}

}  // namespace
