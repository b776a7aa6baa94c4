/*
 * Draws the application's small pictures at run time on 16-pixel transparent pixmaps: one icon per
 * download state, and the tray icon in two colourings. StateIndex turns a download's status into
 * the index that StateIcon draws, so callers pass one to the other. An index outside 0 to 5,
 * including -1, gives a blank transparent icon.
 */
#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include "engine/ClassDownload.h"

namespace {

// Edge of every square pixmap here; all drawing coordinates below assume a 16 by 16 canvas.
constexpr int kSize = 16;

QPixmap Blank() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A right-pointing filled triangle with a darker outline; cases 0 and 5 share it and differ only
// in colour, green or yellow.
void Arrow(QPainter& p, const QColor& color) {
  p.setBrush(color);
  p.setPen(color.darker(140));
  p.drawPolygon(QPolygonF({{4, 2}, {13, 8}, {4, 14}}));
}

}  // namespace

QIcon StateIcon(int index) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 0:  // active, resumable
      Arrow(p, QColor(40, 170, 60));
      break;
    case 1: {  // failed
      p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(4, 4, 12, 12);
      p.drawLine(12, 4, 4, 12);
      break;
    }
    case 2:  // paused
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(230, 150, 20));
      p.drawRect(4, 3, 3, 10);
      p.drawRect(9, 3, 3, 10);
      break;
    case 3:  // waiting
      p.setPen(QPen(QColor(70, 100, 160), 1.5));
      p.setBrush(QColor(225, 232, 245));
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
      p.drawLine(QPointF(8, 8), QPointF(11, 8));
      break;
    case 4: {  // done
      p.setPen(QPen(QColor(30, 140, 50), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath tick;
      tick.moveTo(3, 8.5);
      tick.lineTo(6.5, 12);
      tick.lineTo(13, 4);
      p.drawPath(tick);
      break;
    }
    case 5:  // active, cannot resume
      Arrow(p, QColor(220, 190, 30));
      break;
    default:
      break;
  }
  return QIcon(pixmap);
}

int StateIndex(const TSDownload& download) {
  switch (download.Status) {
    case dsWaiting:
      return 3;
    case dsActive:
      // An active download splits by whether it can resume: 0 draws the green arrow, 5 the yellow
      // one.
      return download.Resumable ? 0 : 5;
    case dsPaused:
      return 2;
    case dsDone:
      return 4;
    case dsFailed:
      return 1;
    default:
      // Any other status has no picture, and StateIcon draws nothing for -1.
      return -1;
  }
}

QIcon TrayIcon(bool on) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = on ? QColor(40, 150, 230) : QColor(120, 130, 145);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  // A shaft over a downward arrow head onto a darker base bar; only the body colour differs
  // between on and off.
  p.drawRect(QRectF(6, 1, 4, 7));
  p.drawPolygon(QPolygonF({{2, 7}, {14, 7}, {8, 13}}));
  p.setBrush(body.darker(130));
  p.drawRect(QRectF(2, 14, 12, 2));
  return QIcon(pixmap);
}
