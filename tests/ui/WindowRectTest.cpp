#include "ui/WindowRect.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowRect, UnusableStoredPlacesGiveTheCentredDefault) {
  const TWindowRect centred{(1280 - 620) / 2, (800 - 450) / 2, 620, 450};
  struct Case {
    const char* what;
    TWindowRect stored;
    bool kept;
  };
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
    EXPECT_EQ(TWindowRect::MainWindow(c.stored, 1280, 800), c.kept ? c.stored : centred) << c.what;
  }
}

}  // namespace
