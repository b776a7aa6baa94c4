#pragma once

#include <QList>
#include <QToolBox>

class QAction;

// The side bar: sections of buttons, each button one of the window's commands.
class TSideBar : public QToolBox {
 public:
  explicit TSideBar(QWidget* parent);
  // Appends a section; returns its index.
  int AddSection(const QString& title, const QList<QAction*>& actions);
  // Replaces the buttons of section `index`, keeping its title.
  void SetSection(int index, const QList<QAction*>& actions);
  // Keeps the bar wide enough for its section titles; called again after they change.
  void FitTitles();
};
