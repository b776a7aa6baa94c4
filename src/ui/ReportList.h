#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

#include "ui/Icons.h"

class QAbstractItemDelegate;
class QEvent;
class QTreeWidget;
class QTreeWidgetItem;

// What the window's report lists share.

// A flat list, one column per header, many whole rows selectable, cells drawn by `delegate`.
void SetUpReportList(QTreeWidget& list, const QString& objectName, const QStringList& headers,
                     QAbstractItemDelegate* delegate);
// A list with a state icon in column 0 and a progress bar: its column widths, and the state
// pictures its rows take.
std::array<QIcon, kStateCount> SetUpStateColumns(QTreeWidget& list, int progressColumn);

// A report list's tooltip event: shows the hint of the row under the mouse, hides it where
// there is none. Returns what the list's viewportEvent returns.
bool ShowRowHint(QTreeWidget& list, QEvent* event,
                 const std::function<QString(const QTreeWidgetItem& row)>& hint);
