/*
 * Draws the speed graph point by point: each set cell of the kWidth by kHeight picture becomes a
 * green point inside a one-pixel frame. The frame is why the fixed size is two pixels larger in
 * each direction.
 */
#include "ui/SpeedGraphView.h"

#include <QPainter>

TSpeedGraphView::TSpeedGraphView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SpeedGraph"));
  setFixedSize(sizeHint());
}

void TSpeedGraphView::SetGraph(const TSSpeedGraph& graph) {
  if (graph.Pixels == graph_.Pixels) return;
  graph_ = graph;
  update();
}

QSize TSpeedGraphView::sizeHint() const {
  return {TSSpeedGraph::kWidth + 2, TSSpeedGraph::kHeight + 2};
}

void TSpeedGraphView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(QColor(60, 220, 90));
  for (int y = 0; y < TSSpeedGraph::kHeight; ++y) {
    for (int x = 0; x < TSSpeedGraph::kWidth; ++x) {
      if (graph_.At(x, y)) p.drawPoint(x + 1, y + 1);
    }
  }
}
