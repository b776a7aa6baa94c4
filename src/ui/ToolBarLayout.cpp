/*
 * Stores a toolbar's buttons as a list of action object names, with "-" for separators. Commands
 * gathers the named actions reachable through the menu bar's menus. Read turns a toolbar into such
 * a list, and ToText and FromText keep it as comma-separated text. Apply rebuilds a toolbar from a
 * list, using only the gathered commands.
 */
#include "ui/ToolBarLayout.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <utility>

const QString TToolBarLayout::kSeparator = QStringLiteral("-");

namespace {

void Collect(const QList<QAction*>& actions, QList<QAction*>& commands) {
  for (QAction* action : actions) {
    if (QMenu* menu = action->menu()) {
      Collect(menu->actions(), commands);
    } else if (!action->isSeparator() && !action->objectName().isEmpty() &&
               !commands.contains(action)) {
      commands.append(action);
    }
  }
}

}  // namespace

QList<QAction*> TToolBarLayout::Commands(const QMenuBar& menus) {
  QList<QAction*> commands;
  Collect(menus.actions(), commands);
  return commands;
}

QStringList TToolBarLayout::Read(const QToolBar& bar) {
  QStringList layout;
  for (const QAction* action : bar.actions()) {
    layout.append(action->isSeparator() ? kSeparator : action->objectName());
  }
  return layout;
}

void TToolBarLayout::Apply(QToolBar& bar, const QStringList& layout,
                           const QList<QAction*>& commands) {
  QList<QAction*> shown;
  bool separate = false;
  for (const QString& name : layout) {
    if (name == kSeparator) {
      // A separator counts only after a shown button, and several in a row collapse into one:
      // "-,a,-,-,b,-" gives a, separator, b.
      separate = !shown.isEmpty();
      continue;
    }
    for (QAction* command : commands) {
      // Unknown names and repeats of a shown command are skipped, so a pending separator waits for
      // the next command that is found.
      if (command->objectName() != name || shown.contains(command)) continue;
      if (separate) shown.append(nullptr);
      separate = false;
      shown.append(command);
      break;
    }
  }
  bar.clear();
  for (QAction* action : shown) {
    if (action) {
      bar.addAction(action);
    } else {
      bar.addSeparator();
    }
  }
}

std::string TToolBarLayout::ToText(const QStringList& layout) {
  return layout.join(QLatin1Char(',')).toStdString();
}

QStringList TToolBarLayout::FromText(const std::string& text) {
  // Layouts stored before these commands took their present names.
  static const std::pair<QString, QString> kRenamed[] = {
      {QStringLiteral("actMonitorClicks"), QStringLiteral("actMonitoring")},
      {QStringLiteral("actFilterBanners"), QStringLiteral("actFilterBanner")},
      {QStringLiteral("actPasteUrls"), QStringLiteral("actCopy")},
      {QStringLiteral("actNntpExplorer"), QStringLiteral("actNNTPExplorer")}};
  QStringList layout;
  for (const QString& stored : QString::fromStdString(text).split(QLatin1Char(','))) {
    QString name = stored.trimmed();
    for (const auto& [before, now] : kRenamed) {
      if (name == before) name = now;
    }
    // Empty text gives an empty layout, since split yields one empty name, which is skipped.
    if (!name.isEmpty()) layout.append(name);
  }
  return layout;
}
