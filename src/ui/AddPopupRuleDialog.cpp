/*
 * Builds the "Add Popup Rule" dialog. Fill rebuilds the list of window titles from the callback
 * right away and again every 2 s. Picking a title copies it into the pattern field. Accept appends
 * the pattern as an "Item" child with a "Value" attribute under the titles element. An empty
 * pattern keeps the dialog open, and a pattern already stored closes it without adding anything.
 */
#include "ui/AddPopupRuleDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "core/XuXml.h"
#include "ui/Named.h"

TfoAddPopupRule::TfoAddPopupRule(TXuXmlElem& titles, TTitles current, QWidget* parent)
    : TSFormOf("TfoAddPopupRule", QStringLiteral("foAddPopupRule"), parent),
      titles_(titles),
      current_(std::move(current)) {
  setWindowTitle(QString::fromStdString(Msg().AddPopTitle));
  Windows = new QListWidget(this);
  Pattern = new QLineEdit(this);
  auto* hint = Named(
      new QLabel(QStringLiteral(
                     "This is the exact copy of the name of the window.  Remember you can use * "
                     "as wildcard in the title."),
                 this),
      "lbHint");
  hint->setWordWrap(true);
  auto* buttons =
      NamedOkCancel(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(Msg().AddPopTitleText), this));
  layout->addWidget(Windows);
  layout->addWidget(hint);
  layout->addWidget(Pattern);
  layout->addWidget(buttons);
  connect(Windows, &QListWidget::currentTextChanged, this, [this](const QString& title) {
    // Only a non-empty title overwrites the pattern; an empty one leaves whatever was typed.
    if (!title.isEmpty()) Pattern->setText(title);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Refresh = new QTimer(this);
  connect(Refresh, &QTimer::timeout, this, [this] { Fill(); });
  Refresh->start(2000);
  // The first fill runs now, so the list is not empty during the first two seconds.
  Fill();
  TranslateForm();
}

void TfoAddPopupRule::Fill() {
  // The choice is kept by its text because clear() drops the items; it is chosen again only if the
  // same title comes back.
  const QString chosen = Windows->currentItem() ? Windows->currentItem()->text() : QString();
  // With signals blocked, clearing and choosing again do not send currentTextChanged, so a pattern
  // the user has edited is not overwritten on each refresh.
  Windows->blockSignals(true);
  Windows->clear();
  for (const std::string& title : current_()) {
    Windows->addItem(QString::fromStdString(title));
    // When two windows share a title, the last one listed becomes current.
    if (QString::fromStdString(title) == chosen) Windows->setCurrentRow(Windows->count() - 1);
  }
  Windows->blockSignals(false);
}

void TfoAddPopupRule::Accept() {
  const std::string pattern = Pattern->text().toStdString();
  // Nothing is added for an empty pattern, and the dialog stays open.
  if (pattern.empty()) return;
  const TXuXmlElems& items = titles_.Elems();
  // The comparison is exact and case-sensitive, so a pattern that differs only in case is added as
  // a new item.
  for (int i = 0; i < items.Count(); ++i)
    if (items.Item(i).Props().ReadString("Value", "") == pattern) {
      accept();
      return;
    }
  titles_.Elems().Add("Item").Props().Add("Value", pattern);
  accept();
}
