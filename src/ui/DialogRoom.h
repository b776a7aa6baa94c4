#pragma once

class QWidget;

// Sizes a dialog that asks for a URL or a path: wide enough for a usual one, and for its whole
// title beside the buttons the window manager puts into the title bar.
void GiveRoom(QWidget& dialog);
