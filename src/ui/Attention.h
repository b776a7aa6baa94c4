#pragma once

class QWidget;

// Brings a window that asks something to the front and flags it for the user's attention. X11
// lets it come forward; Wayland only shows the attention request.
void ComeForward(QWidget* window);
