/*
 * Checks the first-run dialog, the notice window and the first-start rule for showing the main
 * window, each in English and French. OpenIn discards the window and then the controller and
 * reopens both through Open with a Language option, so each case starts on fresh options in the
 * language under test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>

#include "ui/FirstRunDialog.h"
#include "ui/NoticeWindow.h"
#include "ui/WindowFixture.h"

namespace {

class FirstRunTest : public WindowFixture {
 protected:
  // A new controller and window each time, in the language asked.
  void OpenIn(const std::string& language, const std::string& options = "") {
    // The window is reset before the controller, then both are rebuilt by Open.
    window.reset();
    sucker.reset();
    Open("<Language>" + language + "</Language>\r\n<MaxWebFiles>0</MaxWebFiles>\r\n" + options);
  }
};

// What the dialog proposes, in each language: login off, the browsers found on, the files on.
TEST_F(FirstRunTest, TheDialogProposesSafeAnswersInEnglishAndFrench) {
  const struct {
    const char* language;
    const char* title;
    const char* login;
    const char* none;
  } cases[] = {
      {"English", "Welcome to Morvex", "&Start Morvex when I log in", "No browser found"},
      {"French", "Bienvenue dans Morvex", "&Démarrer Morvex à l'ouverture de session",
       "Aucun navigateur trouvé"},
  };
  for (const auto& c : cases) {
    OpenIn(c.language);
    // Given two browser names, the label joins them with ", ", and the proposed choices have
    // browsers and files on and login start off.
    TfoFirstRun found({"Chromium", "Firefox"}, window.get());
    EXPECT_EQ(found.windowTitle().toStdString(), c.title);
    EXPECT_EQ(found.StartAtLogin->text().toStdString(), c.login);
    EXPECT_EQ(found.BrowsersFound->text().toStdString(), "Chromium, Firefox");
    const TDesktopChoices choices = found.Choices();
    EXPECT_FALSE(choices.StartAtLogin);
    EXPECT_TRUE(choices.Browsers);
    EXPECT_TRUE(choices.OpenFiles);
    // With an empty list the label says no browser was found, and the browser box is disabled and
    // its choice false.
    TfoFirstRun none({}, window.get());
    EXPECT_EQ(none.BrowsersFound->text().toStdString(), c.none) << c.language;
    EXPECT_FALSE(none.Browsers->isEnabled());
    EXPECT_FALSE(none.Choices().Browsers);
  }
}

TEST_F(FirstRunTest, TheNoticeOffersToStopInEveryLanguage) {
  for (const char* language : {"English", "French"}) {
    OpenIn(language);
    bool stopped = false;
    // The callback sets `stopped`, so clicking the notice's Action button must run it; the OK
    // button keeps the caption "&Ok" in both languages.
    auto* notice = new TfoNotice(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("Stop"),
                                 [&] { stopped = true; });
    EXPECT_EQ(notice->findChild<QPushButton*>(QStringLiteral("btnOk"))->text().toStdString(),
              "&Ok");
    notice->Action->click();
    EXPECT_TRUE(stopped);
  }
}

// StartMinimized holds from the second start on: the first shows the window.
TEST_F(FirstRunTest, TheFirstStartShowsTheWindowLaterOnesFollowTheOption) {
  const std::string minimized = "<StartMinimized>-1</StartMinimized>\r\n";
  OpenIn("English", minimized);
  // The first OpenIn is a first launch, so Open shows the window, not minimized, despite
  // StartMinimized.
  ASSERT_TRUE(sucker->FirstLaunch());
  window->Open();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  // The second OpenIn no longer reports a first launch, and the same option now minimizes the
  // window.
  OpenIn("English", minimized);
  ASSERT_FALSE(sucker->FirstLaunch());
  window->Open();
  EXPECT_TRUE(window->isMinimized());
}

}  // namespace
