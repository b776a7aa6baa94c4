/*
 * Turns drags over watched widgets into text for one receiver. The filter accepts a drag that
 * carries URLs or text. On the drop, it passes DroppedText's result to receiver_. Each widget must
 * go through Watch before its drops reach the filter.
 */
#include "ui/UrlDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TUrlDrop::TUrlDrop(TReceiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {}

void TUrlDrop::Watch(QWidget* widget) {
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
}

std::string TUrlDrop::DroppedText(const QMimeData& data) {
  if (data.hasUrls()) {
    QStringList lines;
    for (const QUrl& url : data.urls()) lines << url.toString();
    return lines.join(QLatin1Char('\n')).toStdString();
  }
  return data.text().toStdString();
}

bool TUrlDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event kinds.
      // Accepting the moves as well keeps the drop allowed while the cursor travels over the
      // widget.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const QMimeData* data = drag->mimeData();
      if (data && (data->hasUrls() || data->hasText())) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()) return false;
      drop->acceptProposedAction();
      // Returning true keeps the widget's own drop handling from also running.
      receiver_(DroppedText(*drop->mimeData()));
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}
