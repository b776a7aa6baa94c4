#pragma once

#include <QStyledItemDelegate>

// Draws the cells of the report lists: the progress column as a framed bar with its
// percentage, and the grid lines while they are switched on.
class TListDelegate : public QStyledItemDelegate {
 public:
  // The progress column reads its percentage from Qt::UserRole; -1: the list has none.
  TListDelegate(int progressColumn, QObject* parent);
  void SetGrid(bool on) { grid_ = on; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  void PaintProgress(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const;

  int progressColumn_;
  bool grid_ = false;
};
