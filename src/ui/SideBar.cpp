/*
 * Builds a tool-box side bar whose sections are pages of tool buttons, one per QAction. Each
 * button follows its action's text, icon and visibility. SetSection rebuilds one section's page at
 * its index. FitTitles sets the bar's minimum width from its widest tab title plus the style's tab
 * overhead.
 */
#include "ui/SideBar.h"

#include <QAction>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QWidget* SectionPage(const QList<QAction*>& actions) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  for (QAction* action : actions) {
    auto* button = new QToolButton(page);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A hidden command leaves no button behind.
    button->setVisible(action->isVisible());
    QObject::connect(action, &QAction::visibleChanged, button,
                     [button, action] { button->setVisible(action->isVisible()); });
    layout->addWidget(button);
  }
  layout->addStretch();
  return page;
}

}  // namespace

TSideBar::TSideBar(QWidget* parent) : QToolBox(parent) {
  setObjectName(QStringLiteral("OutlookBar"));
}

int TSideBar::AddSection(const QString& title, const QList<QAction*>& actions) {
  return addItem(SectionPage(actions), title);
}

void TSideBar::SetSection(int index, const QList<QAction*>& actions) {
  const QString title = itemText(index);
  const bool shown = currentIndex() == index;
  QWidget* old = widget(index);
  removeItem(index);
  // removeItem leaves the page alive, so it is deleted here, and its buttons go with it.
  delete old;
  insertItem(index, SectionPage(actions), title);
  // Removing the current section moves the current index, so the index is set back when the
  // replaced section was the one shown.
  if (shown) setCurrentIndex(index);
}

void TSideBar::FitTitles() {
  // The style keeps part of each tab for its slant, and measures a title with its "&".
  QStyleOptionToolBox option;
  option.initFrom(this);
  // The probe is 1000 pixels wide; the width that SE_ToolBoxTabContents leaves out of it is the
  // style's fixed overhead.
  option.rect = QRect(0, 0, 1000, fontMetrics().height() + 8);
  const int kept = option.rect.width() -
                   style()->subElementRect(QStyle::SE_ToolBoxTabContents, &option, this).width();
  int widest = 0;
  for (int i = 0; i < count(); ++i) {
    widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
  }
  // The label's own margins inside the tab (4 before, 8 after), and a pixel to spare.
  setMinimumWidth(widest + kept + 13 + 2 * frameWidth());
}
