/*
 * Restores and stores a list's column widths under a child element named for the list, with one
 * "ColN" attribute for each column index.
 */
#include "ui/ColumnWidths.h"

#include <QTreeWidget>

#include "core/XuXml.h"

void TColumnWidths::Restore(QTreeWidget& list, const TXuXmlElem& columns, const std::string& name) {
  const TXuXmlElem* stored = columns.Elems().Find(name);
  if (!stored) return;
  for (int i = 0; i < list.columnCount(); ++i) {
    const std::string key = "Col" + std::to_string(i);
    // A column with no stored key keeps its width; a negative stored width is ignored too, so Col1
    // = -5 leaves column 1 as it is.
    if (!stored->Props().Find(key)) continue;
    const int64_t width = stored->Props().ReadInt64(key, list.columnWidth(i));
    if (width >= 0) list.setColumnWidth(i, static_cast<int>(width));
  }
}

void TColumnWidths::Append(const QTreeWidget& list, TXuXmlElem& columns, const std::string& name) {
  // A new child is added each time, even when a child of that name already exists.
  TXuXmlElem& child = columns.Elems().Add(name);
  for (int i = 0; i < list.columnCount(); ++i) {
    child.Props().AddInt64("Col" + std::to_string(i), list.columnWidth(i));
  }
}
