#pragma once

#include <QDialog>

#include <functional>

#include "ui/SForm.h"

class QPushButton;

// A non-modal notice with one action: the title as its caption, the text, a button that runs
// the action and closes the notice, and "&Ok". It opens without taking the focus from the
// window the user works in, and releases itself when closed.
class TfoNotice : public TSFormOf<QDialog> {
 public:
  TfoNotice(const QString& title, const QString& text, const QString& action,
            std::function<void()> act);

  QPushButton* Action;
};
