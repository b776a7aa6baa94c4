#pragma once

#include <QIcon>

class TSDownload;

// The pictures of the window, drawn rather than shipped.

// The "STATES" strip: 0 active (resumable), 1 failed, 2 paused, 3 waiting, 4 done, 5 active
// (not resumable).
constexpr int kStateCount = 6;
QIcon StateIcon(int index);
// The strip index for a download's status; -1 for a status that has no row (cancelled).
int StateIndex(const TSDownload& download);

// "TRAYON" while data flows, "TRAYOFF" otherwise; the window's own icon is the first.
QIcon TrayIcon(bool on);
