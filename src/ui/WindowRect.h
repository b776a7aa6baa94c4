#pragma once

// A window's position and size in screen pixels.
struct TWindowRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  // Where the main window opens: the stored rectangle, unless its size is not positive, its
  // left edge is negative, its top edge is not positive or it reaches beyond the screen; then
  // centred at the size it wants (where every column shows), within the screen less a margin,
  // and never below 620 by 450 pixels.
  static TWindowRect MainWindow(const TWindowRect& stored, int screenWidth, int screenHeight,
                                int wantedWidth, int wantedHeight);

  bool operator==(const TWindowRect&) const = default;
};
