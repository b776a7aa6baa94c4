/*
 * Implements a frameless drop target whose size, opacity and place live in the controller's
 * options (DropSize, DropAlpha, DropLeft, DropTop). Keys and double clicks change the options
 * through sucker_.ChangeOptions, and ApplyOptions turns them into the widget's size and opacity.
 * The constructor applies the options, then places the window. Only after that does placed_ let
 * moveEvent write positions back.
 */
#include "ui/DropWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "core/ClassSucker.h"
#include "ui/UrlDrop.h"

namespace {

// The edge in pixels for stored sizes 0, 1 and 2.
constexpr int kEdges[] = {32, 48, 64};

// Wayland lets no client place a window or learn where it is.
bool PlacesItself() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

TfoDrop::TfoDrop(TSucker& sucker, std::function<void(const std::string& text)> dropped)
    : TSFormOf("TfoDrop", QStringLiteral("foDrop"), nullptr,
               Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      sucker_(sucker),
      drop_(new TUrlDrop(std::move(dropped), this)) {
  setWindowTitle(QStringLiteral("Drop Target"));
  setToolTip(QStringLiteral("Drop links here to download them, or project files to open them"));
  setFocusPolicy(Qt::StrongFocus);
  drop_->Watch(this);
  ApplyOptions();
  const TSOptions& o = sucker_.Options;
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024 by 768 area is assumed.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  move(Place(area, size(), QPoint(static_cast<int>(o.DropLeft), static_cast<int>(o.DropTop))));
  placed_ = true;
}

int TfoDrop::Edge(int64_t size) {
  // Wraps any stored value, negatives included: 4 gives 1 (48 pixels), and -1 gives (-1 + 3) % 3 =
  // 2 (64 pixels).
  return kEdges[((size % 3) + 3) % 3];
}

QPoint TfoDrop::Place(const QRect& screen, const QSize& size, const QPoint& stored) {
  const QRect wanted(stored, size);
  // For example, with a 1920 by 1080 screen, a 48 pixel window and a stored (-1, -1), the result
  // is (1920 - 48 - 5, 48) = (1867, 48).
  if (stored.x() >= 0 && stored.y() >= 0 && screen.contains(wanted)) return stored;
  return {screen.width() - size.width() - 5, size.height()};
}

void TfoDrop::ApplyOptions() {
  const TSOptions& o = sucker_.Options;
  const int edge = Edge(o.DropSize);
  setFixedSize(edge, edge);
  // For example, a stored alpha of 128 gives an opacity of about 0.50, and values outside 0 to 255
  // are clamped first.
  setWindowOpacity(static_cast<double>(std::clamp<int64_t>(o.DropAlpha, 0, 255)) / 255.0);
  // The window outlives a change of language, after which the options are applied again.
  TranslateForm();
  update();
}

void TfoDrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  style()->standardIcon(QStyle::SP_ArrowDown).paint(&painter, rect().adjusted(2, 2, -2, -2));
}

void TfoDrop::mousePressEvent(QMouseEvent* event) {
  // The window manager carries out the drag, so moving also works where the program cannot place
  // windows itself.
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
}

void TfoDrop::mouseDoubleClickEvent(QMouseEvent*) {
  ChangeSize(1);
}

void TfoDrop::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  if (event->key() == Qt::Key_Up) {
    ctrl ? ChangeSize(1) : ChangeAlpha(10);
  } else if (event->key() == Qt::Key_Down) {
    ctrl ? ChangeSize(-1) : ChangeAlpha(-10);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TfoDrop::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Positions reported on Wayland are not stored.
  if (!placed_ || !PlacesItself()) return;
  const QPoint at = pos();
  sucker_.ChangeOptions([&](TSOptions& o) {
    o.DropLeft = at.x();
    o.DropTop = at.y();
  });
}

void TfoDrop::ChangeSize(int step) {
  // Wraps around: size 2 plus 1 gives 0, so 64 pixels become 32.
  sucker_.ChangeOptions([&](TSOptions& o) { o.DropSize = (((o.DropSize + step) % 3) + 3) % 3; });
}

void TfoDrop::ChangeAlpha(int step) {
  const int64_t alpha = sucker_.Options.DropAlpha;
  // Raising stops above 245 and lowering stops at 59 or below: 240 goes to 250 and no higher, and
  // 60 goes to 50 and no lower.
  if ((step > 0 && alpha > 245) || (step < 0 && alpha <= 59)) return;
  sucker_.ChangeOptions([&](TSOptions& o) { o.DropAlpha = alpha + step; });
}
