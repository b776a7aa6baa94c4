#include "ui/WindowRect.h"

TWindowRect TWindowRect::MainWindow(const TWindowRect& stored, int screenWidth, int screenHeight) {
  const bool usable = stored.Width > 0 && stored.Height > 0 && stored.Left >= 0 && stored.Top > 0 &&
                      stored.Left + stored.Width <= screenWidth &&
                      stored.Top + stored.Height <= screenHeight;
  if (usable) return stored;
  constexpr int kWidth = 620;
  constexpr int kHeight = 450;
  return {(screenWidth - kWidth) / 2, (screenHeight - kHeight) / 2, kWidth, kHeight};
}
