#include "ui/ConfirmCountdown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

namespace {

using ui::TConfirmCountdown;

// Runs the event loop until cond holds (20 s at most).
bool PumpUntil(const std::function<bool()>& cond) {
  QElapsedTimer timer;
  timer.start();
  while (!cond() && timer.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return cond();
}

TEST(ConfirmCountdownTest, YesActsNoDoesNotAndSilenceCountsAsYes) {
  struct {
    const char* button;  // null: nobody answers
    bool acts;
  } cases[] = {{"Yes", true}, {"No", false}, {nullptr, true}};
  for (const auto& c : cases) {
    int acted = 0;
    QPointer<TConfirmCountdown> dialog =
        new TConfirmCountdown("Rebooting in %d second(s)", "Someone asked.", 2, [&] { ++acted; });
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Rebooting in 1 second(s)");
    if (c.button) dialog->findChild<QPushButton*>(c.button)->click();
    // Closed, it deletes itself.
    ASSERT_TRUE(PumpUntil([&] { return dialog.isNull(); })) << (c.button ? c.button : "silence");
    EXPECT_EQ(acted, c.acts ? 1 : 0) << (c.button ? c.button : "silence");
  }
}

}  // namespace
