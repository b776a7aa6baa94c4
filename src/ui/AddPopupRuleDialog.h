#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "ui/SForm.h"

class QLineEdit;
class QListWidget;
class QTimer;
class TXuXmlElem;

// "Add Popup Rule": the titles of the browsers' windows now on the desktop, refreshed every
// 2 s; choosing one copies it into the pattern, which Ok adds to the title patterns
// ("Item"/"Value" children of `titles`) unless it is already there.
class TfoAddPopupRule : public TSFormOf<QDialog> {
 public:
  using TTitles = std::function<std::vector<std::string>()>;

  TfoAddPopupRule(TXuXmlElem& titles, TTitles current, QWidget* parent);

  QListWidget* Windows;
  QLineEdit* Pattern;
  QTimer* Refresh;

 private:
  void Fill();
  void Accept();

  TXuXmlElem& titles_;
  TTitles current_;
};
