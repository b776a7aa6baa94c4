#pragma once

#include <QObject>

#include <functional>
#include <string>

class QMimeData;
class QWidget;

// Makes widgets accept dropped text and URL lists (text/uri-list, one URL a line), handing the
// text to one receiver.
class TUrlDrop : public QObject {
 public:
  using TReceiver = std::function<void(const std::string& text)>;

  TUrlDrop(TReceiver receiver, QObject* parent);
  // `widget` (for a scroll area, its viewport) takes drops from now on.
  void Watch(QWidget* widget);

  // What a drop of `data` hands over: each URL of a URL list on a line of its own, else the text.
  static std::string DroppedText(const QMimeData& data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TReceiver receiver_;
};
