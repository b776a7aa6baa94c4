#pragma once

#include <QDialog>

#include "ui/SForm.h"

// The small non-modal window of a user hint when no tray balloon can show it: the title as
// its caption, the text, and an "&Ok" button. It closes itself after `autoCloseSeconds` when
// that is positive, and releases itself when closed.
class TfoHint : public TSFormOf<QDialog> {
 public:
  TfoHint(const QString& title, const QString& text, int autoCloseSeconds);
};
