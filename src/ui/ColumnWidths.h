#pragma once

#include <string>

class QTreeWidget;
class TXuXmlElem;

// The widths of a list's columns, kept in the "Columns" option section as one child per list
// ("Http", "Ftp", ...) whose attributes "Col0", "Col1", ... hold the widths.
struct TColumnWidths {
  // Each column takes its stored width; columns without one keep theirs.
  static void Restore(QTreeWidget& list, const TXuXmlElem& columns, const std::string& name);
  // Appends the list's child with the current widths.
  static void Append(const QTreeWidget& list, TXuXmlElem& columns, const std::string& name);
};
