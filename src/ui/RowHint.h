#pragma once

#include <functional>

#include <QString>

class QEvent;
class QTreeWidget;
class QTreeWidgetItem;

// A report list's tooltip event: shows the hint of the row under the mouse, hides it where
// there is none. Returns what the list's viewportEvent returns.
bool ShowRowHint(QTreeWidget& list, QEvent* event,
                 const std::function<QString(const QTreeWidgetItem& row)>& hint);
