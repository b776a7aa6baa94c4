#pragma once

#include <QList>
#include <QStringList>

#include <string>

class QAction;
class QMenuBar;
class QToolBar;

// The toolbar's commands in their order, kept as the value "Toolbar" of the registry file: the
// commands' object names separated by commas, "-" for a separator.
struct TToolBarLayout {
  static const QString kSeparator;

  // Every command the toolbar can show: the named actions of the menus (submenus included),
  // each once, in menu order.
  static QList<QAction*> Commands(const QMenuBar& menus);
  // The layout the bar shows now.
  static QStringList Read(const QToolBar& bar);
  // Shows the layout on the bar. Names of no command, a command named twice, and separators
  // at either end or next to each other are left out.
  static void Apply(QToolBar& bar, const QStringList& layout, const QList<QAction*>& commands);

  static std::string ToText(const QStringList& layout);
  // Names a command bore in layouts stored by earlier versions read as its present one.
  static QStringList FromText(const std::string& text);
};
