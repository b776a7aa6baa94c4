/*
 * Paints list cells: the progress column goes to PaintProgress, every other column to the default
 * painting, and with grid lines on each cell then gets a right and a bottom line in the palette's
 * Midlight colour. PaintProgress draws the styled row background without text, then a framed bar
 * filled in proportion to the percentage in Qt::UserRole, and the display text right-aligned in a
 * fixed slot after the bar.
 */
#include "ui/ListDelegate.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

TListDelegate::TListDelegate(int progressColumn, QObject* parent)
    : QStyledItemDelegate(parent), progressColumn_(progressColumn) {}

void TListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  if (index.column() == progressColumn_) {
    PaintProgress(painter, option, index);
  } else {
    QStyledItemDelegate::paint(painter, option, index);
  }
  // Grid lines go on after the content so the bar or text cannot cover them; save and restore keep
  // the pen change local to this cell.
  if (!grid_) return;
  painter->save();
  painter->setPen(option.palette.color(QPalette::Midlight));
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

void TListDelegate::PaintProgress(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The row's background, selected or not, without the text.
  opt.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  // Both colours follow the selection, so the bar and text stay visible against the highlight.
  const bool selected = opt.state & QStyle::State_Selected;
  const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  const QColor fill = selected ? opt.palette.color(QPalette::HighlightedText)
                               : opt.palette.color(QPalette::Highlight);
  // Out-of-range data is clamped, so 150 fills the whole bar and -5 fills none.
  const int percent = std::clamp(index.data(Qt::UserRole).toInt(), 0, 100);
  const QRect cell = opt.rect.adjusted(2, 2, -2, -2);
  // Room for the widest text, so the bars of all rows line up.
  const int reserved = opt.fontMetrics.horizontalAdvance(QStringLiteral("100%")) + 2;
  const QRect bar(cell.left(), cell.top(), std::max(0, cell.width() - reserved), cell.height());

  painter->save();
  // A cell too small for a frame with an inside gets only the text.
  if (bar.width() > 2 && bar.height() > 2) {
    painter->setPen(ink);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    // The inner width leaves out the two frame pixels; e.g. a 102-pixel bar at 37% fills 100 * 37
    // / 100 = 37 pixels.
    const int filled = (bar.width() - 2) * percent / 100;
    painter->fillRect(QRect(bar.left() + 1, bar.top() + 1, filled, bar.height() - 2), fill);
  }
  painter->setPen(ink);
  painter->drawText(QRect(bar.right() + 1, cell.top(), reserved, cell.height()),
                    Qt::AlignRight | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
  painter->restore();
}
