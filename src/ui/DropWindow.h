#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <string>

#include "ui/SForm.h"

class TSucker;
class TUrlDrop;

// The drop target: a small frameless picture above every window and out of the task bar, drawn
// with the opacity DropAlpha (on X11 only with a compositor; Wayland ignores it) in one of three
// sizes. Text and URLs dropped on it are offered for download. Dragged with the left button, it
// stores its place (DropLeft, DropTop) where the desktop tells it (not on Wayland). Its title
// and hint come from the language.
class TfoDrop : public TSFormOf<QWidget> {
 public:
  TfoDrop(TSucker& sucker, std::function<void(const std::string& text)> dropped);

  // The picture's edge for a stored size (wrapping around the three).
  static int Edge(int64_t size);
  // Where a window of `size` goes on `screen`: the stored place, unless that is negative or
  // partly off the screen; then the right edge less 5 pixels, one window height down.
  static QPoint Place(const QRect& screen, const QSize& size, const QPoint& stored);

  // The options' size and opacity, and the language's title and hint, applied.
  void ApplyOptions();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void ChangeSize(int step);
  void ChangeAlpha(int step);

  TSucker& sucker_;
  TUrlDrop* drop_;
  bool placed_ = false;
};
