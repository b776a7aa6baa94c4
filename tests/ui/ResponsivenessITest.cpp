/*
 * Integration test of window responsiveness during heavy transfers. nginx serves three large
 * files, all three are downloaded at once, and meanwhile a 10 ms timer asks the download list's
 * viewport to repaint while an event filter counts the paints. Ticks and paints are counted only
 * while a transfer is active, so they show the main thread stayed free while the data flowed.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "history/ClassHistory.h"
#include "support/NginxServer.h"
#include "ui/DownloadList.h"
#include "ui/WindowFixture.h"

namespace {

using namespace std::chrono_literals;

// Counts the paints of a widget while a condition holds.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(std::function<bool()> counting) : counting_(std::move(counting)) {}
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Counts only while the predicate holds, and returns false so the paint still reaches the
    // widget.
    if (event->type() == QEvent::Paint && counting_()) ++paints;
    return false;
  }

 private:
  std::function<bool()> counting_;
};

class ResponsivenessTest : public WindowFixture {};

// Transfers hand every chunk to the main thread; the window must still get its timers and
// paints between them instead of freezing until the downloads end.
TEST_F(ResponsivenessTest, TimersAndPaintsGoOnWhileThreeDownloadsRunAtFullSpeed) {
  NginxServer nginx(MORVEX_TEST_SERVERS);
  // 48 << 20 is 50,331,648 bytes, 48 MiB per file.
  constexpr uintmax_t kSize = 48u << 20;
  const char* names[] = {"one.bin", "two.bin", "three.bin"};
  for (const char* name : names) {
    const std::string path = nginx.WwwDir() + "/files/" + name;
    WriteFileText(path, "");
    // resize_file fills the empty file with zero bytes up to the full size.
    std::filesystem::resize_file(path, kSize);
  }
  Open("<MaxWebFiles>3</MaxWebFiles>\r\n");
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  auto transferring = [&] { return sucker->ActiveCount() > 0; };
  PaintCounter counter(transferring);
  QWidget* rows = window->HttpList().viewport();
  rows->installEventFilter(&counter);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Ticks after the transfers end are not counted, so the totals reflect only the busy period.
    if (!transferring()) return;
    ++ticks;
    rows->update();
  });
  timer.start(10);

  for (const char* name : names) sucker->AddDownload(nginx.Url("/files/") + name);
  sucker->KickSchedulers();
  // Three history entries mark the end of all three downloads.
  ASSERT_TRUE(loop.pumpUntil([&] { return sucker->History.Count() == 3; }, 120s));
  timer.stop();
  rows->removeEventFilter(&counter);

  EXPECT_GE(ticks, 5);
  EXPECT_GE(counter.paints, 5);
  // Finished downloads leave the list.
  EXPECT_EQ(window->HttpList().topLevelItemCount(), 0);
  for (const char* name : names) {
    EXPECT_EQ(std::filesystem::file_size(DownloadDir() + name), kSize) << name;
  }
}

}  // namespace
