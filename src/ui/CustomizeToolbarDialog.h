#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "ui/SForm.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Customize Toolbar": the commands the toolbar shows, in their order, chosen among the window's
// commands; separators may go anywhere. Ok leaves the choice in Layout().
class TfoCustomizeToolbar : public TSFormOf<QDialog> {
 public:
  // `shown` and `defaults` are layouts as TToolBarLayout reads them.
  TfoCustomizeToolbar(const QList<QAction*>& commands, const QStringList& shown,
                      const QStringList& defaults, QWidget* parent);

  QListWidget *Available, *Shown;
  QPushButton *AddButton, *RemoveButton, *UpButton, *DownButton, *ResetButton;

  // The commands of the Shown list, top to bottom.
  QStringList Layout() const;

  void AddSelected();
  void RemoveSelected();
  // Moves the current command of the Shown list one row up (-1) or down (1).
  void Move(int by);
  void Reset();

 private:
  void Fill(const QStringList& shown);
  QListWidgetItem* Item(const QString& name) const;
  void UpdateButtons();

  QList<QAction*> commands_;
  QStringList defaults_;
};
