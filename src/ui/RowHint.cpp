/*
 * Answers a tooltip event on a tree widget. It shows the hint of the row under the mouse, tied to
 * that row's rectangle. Where there is no row or the hint is empty, it hides the tooltip and
 * ignores the event.
 */
#include "ui/RowHint.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>

bool ShowRowHint(QTreeWidget& list, QEvent* event,
                 const std::function<QString(const QTreeWidgetItem& row)>& hint) {
  auto* help = static_cast<QHelpEvent*>(event);
  const QTreeWidgetItem* row = list.itemAt(help->pos());
  const QString text = row ? hint(*row) : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), text, list.viewport(), list.visualItemRect(row));
  }
  return true;
}
