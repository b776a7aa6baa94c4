#include "ui/WindowRect.h"

#include <algorithm>

TWindowRect TWindowRect::MainWindow(const TWindowRect& stored, int screenWidth, int screenHeight,
                                    int wantedWidth, int wantedHeight) {
  const bool usable = stored.Width > 0 && stored.Height > 0 && stored.Left >= 0 && stored.Top > 0 &&
                      stored.Left + stored.Width <= screenWidth &&
                      stored.Top + stored.Height <= screenHeight;
  if (usable) return stored;
  constexpr int kWidth = 620;
  constexpr int kHeight = 450;
  // Panels and docks along the screen's edges.
  constexpr int kMargin = 40;
  // The upper bound is never below the minimum, as std::clamp needs. For example, a 1920-wide
  // screen allows 620 to 1840, a wanted 2000 becomes 1840, and the left edge is (1920-1840)/2 =
  // 40.
  const int width = std::clamp(wantedWidth, kWidth, std::max(kWidth, screenWidth - 2 * kMargin));
  const int height =
      std::clamp(wantedHeight, kHeight, std::max(kHeight, screenHeight - 2 * kMargin));
  return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}
