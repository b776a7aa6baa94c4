/*
 * Checks how TWindowRect::MainWindow places the main window: a stored rectangle is kept only when
 * it lies on the screen, and otherwise a centred default is built from the wanted size.
 */
#include "ui/WindowRect.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowRect, UnusableStoredPlacesGiveTheCentredDefault) {
  // A wanted size of 0 by 0 falls to the 620 by 450 floor, which centred on 1280 by 800 sits at
  // (330, 175).
  const TWindowRect centred{(1280 - 620) / 2, (800 - 450) / 2, 620, 450};
  struct Case {
    const char* what;
    TWindowRect stored;
    bool kept;
  };
  // Kept cases need x ≥ 0, y ≥ 1, x+w ≤ 1280 and y+h ≤ 800; the two "beyond" cases give 500+781 =
  // 1281 and 201+600 = 801, one past the edge.
  const Case cases[] = {
      {"fits", {10, 20, 800, 600}, true},
      {"fills the screen exactly", {0, 1, 1280, 799}, true},
      {"top edge 0", {10, 0, 800, 600}, false},
      {"negative left", {-1, 20, 800, 600}, false},
      {"no width", {10, 20, 0, 600}, false},
      {"negative height", {10, 20, 800, -5}, false},
      {"beyond the right edge", {500, 20, 781, 600}, false},
      {"beyond the bottom", {10, 201, 800, 600}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TWindowRect::MainWindow(c.stored, 1280, 800, 0, 0), c.kept ? c.stored : centred)
        << c.what;
  }
}

TEST(WindowRect, TheDefaultSizeIsWhatTheWindowWantsWithinTheScreen) {
  struct Case {
    const char* what;
    int screenWidth, screenHeight, wantedWidth, wantedHeight;
    TWindowRect placed;
  };
  // A 40 margin on each side gives 1280−80 = 1200 by 800−80 = 720; the 620 by 450 floor holds even
  // off-screen, where (600−620)/2 = −10.
  const Case cases[] = {
      {"room for it", 1280, 800, 1000, 600, {140, 100, 1000, 600}},
      {"wider than the screen: its margin", 1280, 800, 1500, 900, {40, 40, 1200, 720}},
      {"a small screen: 620 by 450", 640, 480, 1000, 600, {10, 15, 620, 450}},
      {"smaller still: 620 by 450 all the same", 600, 400, 1000, 600, {-10, -25, 620, 450}},
      {"wanting less than 620 by 450", 1280, 800, 300, 200, {330, 175, 620, 450}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        TWindowRect::MainWindow({}, c.screenWidth, c.screenHeight, c.wantedWidth, c.wantedHeight),
        c.placed)
        << c.what;
  }
}

}  // namespace
