#pragma once

#include <QDialog>

#include "ui/SForm.h"

class QLabel;
class QLineEdit;
class TXuXmlElem;

// "Add Spam Rule": a sender pattern appended to the spam rules ("Item"/"Value" children of
// `rules`). A rule of wildcards alone is refused with the reason, and the dialog stays open.
class TfoAddSpamRule : public TSFormOf<QDialog> {
 public:
  TfoAddSpamRule(TXuXmlElem& rules, QWidget* parent);

  QLineEdit* Rule;
  QLabel* Reason;

 private:
  void Accept();

  TXuXmlElem& rules_;
};
