#include "ui/SideBar.h"

#include <QAction>
#include <QFontMetrics>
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
  delete old;
  insertItem(index, SectionPage(actions), title);
  if (shown) setCurrentIndex(index);
}

void TSideBar::FitTitles() {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (int i = 0; i < count(); ++i) {
    QString title = itemText(i);
    widest = std::max(widest, metrics.horizontalAdvance(title.remove(QLatin1Char('&'))));
  }
  // Room for the tab's own frame and slant.
  setMinimumWidth(widest + 48);
}
