/*
 * Raises the window, activates it, then asks the application to flag it.
 */
#include "ui/Attention.h"

#include <QApplication>
#include <QWidget>

void ComeForward(QWidget* window) {
  window->raise();
  window->activateWindow();
  QApplication::alert(window);
}
