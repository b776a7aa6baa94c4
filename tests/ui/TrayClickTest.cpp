#include "ui/WindowFixture.h"

namespace {

class TrayClickTest : public WindowFixture {};

// Qt draws offscreen without a tray: the window minimises to the taskbar instead of hiding.
TEST_F(TrayClickTest, SingleClickTogglesAndDoubleClickRestores) {
  Open();
  window->show();
  window->TrayActivated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window->isMinimized());
  EXPECT_TRUE(sucker->Minimized());
  window->TrayActivated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_FALSE(sucker->Minimized());
  // A double click arrives as Trigger then DoubleClick: it ends with the window shown.
  window->TrayActivated(QSystemTrayIcon::Trigger);
  window->TrayActivated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  // The context menu's request changes nothing.
  window->TrayActivated(QSystemTrayIcon::Context);
  EXPECT_FALSE(window->isMinimized());
}

}  // namespace
