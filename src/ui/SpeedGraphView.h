#pragma once

#include <QWidget>

#include "engine/ClassThreadMeter.h"

// The status bar's picture of the global speed, as the meter thread last drew it.
class TSpeedGraphView : public QWidget {
 public:
  explicit TSpeedGraphView(QWidget* parent);
  // Repaints only when the picture changed.
  void SetGraph(const TSSpeedGraph& graph);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TSSpeedGraph graph_;
};
