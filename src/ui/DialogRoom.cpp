#include "ui/DialogRoom.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kWidth = 560;
// What a title bar keeps for its buttons and its margins.
constexpr int kTitleButtons = 160;

}  // namespace

void GiveRoom(QWidget& dialog) {
  const int title = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + kTitleButtons;
  dialog.resize(std::max({kWidth, title, dialog.sizeHint().width()}), dialog.sizeHint().height());
}
