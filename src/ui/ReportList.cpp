/*
 * Holds setup shared by the report lists. SetUpReportList gives a tree widget a flat layout with
 * one column per header, whole-row extended selection and the given delegate. SetUpStateColumns
 * fixes the widths of columns 0 and 1 and of the progress column, and builds the state icons.
 * ShowRowHint answers a tooltip event with the hint of the row under the mouse, after masking any
 * password in it.
 */
#include "ui/ReportList.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>

#include "core/UrlPasswords.h"

void SetUpReportList(QTreeWidget& list, const QString& objectName, const QStringList& headers,
                     QAbstractItemDelegate* delegate) {
  list.setObjectName(objectName);
  list.setColumnCount(static_cast<int>(headers.size()));
  list.setHeaderLabels(headers);
  list.setRootIsDecorated(false);
  list.setUniformRowHeights(true);
  list.setAllColumnsShowFocus(true);
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  list.setItemDelegate(delegate);
  list.header()->setStretchLastSection(true);
}

std::array<QIcon, kStateCount> SetUpStateColumns(QTreeWidget& list, int progressColumn) {
  list.setColumnWidth(0, 24);
  list.setColumnWidth(1, 180);
  list.setColumnWidth(progressColumn, 120);
  std::array<QIcon, kStateCount> icons;
  // Slot i holds the icon for state i, so a row can look up its picture by its state number.
  for (int i = 0; i < kStateCount; ++i) icons[static_cast<size_t>(i)] = StateIcon(i);
  return icons;
}

bool ShowRowHint(QTreeWidget& list, QEvent* event,
                 const std::function<QString(const QTreeWidgetItem& row)>& hint) {
  auto* help = static_cast<QHelpEvent*>(event);
  const QTreeWidgetItem* row = list.itemAt(help->pos());
  // A row's hint names its URL: never with the password written into it.
  const QString text =
      row ? QString::fromStdString(MaskUrlPasswords(hint(*row).toStdString())) : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), text, list.viewport(), list.visualItemRect(row));
  }
  return true;
}
