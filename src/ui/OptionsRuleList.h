#pragma once

#include <QWidget>

#include <functional>

#include "ui/Prompts.h"

class QListWidget;
class QPushButton;
class TXuXmlElem;

// A pattern list of the options ("Item" children holding "Value": banner filters, popup URLs and
// titles, spam rules, mail command senders) with Add, Remove and More (import and export as a
// pattern list file). The list is the dialog's copy of the section.
class TOptionsRuleList : public QWidget {
 public:
  // Add: asks the user and appends to the list (calling Refresh when it is done later).
  using TAdder = std::function<void(TXuXmlElem& list)>;

  TOptionsRuleList(const QString& name, const QString& caption, TXuXmlElem& list, TAdder add,
                   const TPrompts& prompts, QWidget* parent);

  QListWidget* List;
  QPushButton *Add, *Remove, *More;

  void Refresh();

 private:
  // The More menu's commands: a file that cannot be read or written is reported.
  void Import();
  void Export();

  TXuXmlElem& list_;
  TAdder add_;
  const TPrompts& prompts_;
};

// Appends `pattern` unless the list holds it already; false when it was there.
bool AppendPattern(TXuXmlElem& list, const std::string& pattern);
