/*
 * Builds the "Add Filter" window: the image URL is shown as selectable text, the proposed pattern
 * sits in an editable field, and Ok hands the pattern to the callback. The window closes only when
 * the callback returns empty text; any other text is shown as the reason and the window stays
 * open. The window is deleted once it closes.
 */
#include "ui/AddFilterWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "ui/Named.h"

TfoAddFilter::TfoAddFilter(TAddFilter addFilter, const std::string& imageUrl,
                           const std::string& proposal, QWidget* owner)
    : TSFormOf("TfoAddFilter", QStringLiteral("foAddFilter"), owner,
               Qt::Window | Qt::WindowStaysOnTopHint),
      addFilter_(std::move(addFilter)) {
  // Closing deletes the window, so a caller must not use its pointer after it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(Msg().AddBanUrl));
  auto* image = new QLabel(QString::fromStdString(imageUrl), this);
  image->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Pattern = new QLineEdit(QString::fromStdString(proposal), this);
  Reason = new QLabel(this);
  Reason->setWordWrap(true);
  Ok = Named(new QPushButton(QStringLiteral("&Ok"), this), "btOk");
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "btCancel");
  Ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(Msg().AddBanUrlText), this));
  layout->addWidget(image);
  layout->addWidget(Pattern);
  layout->addWidget(Reason);
  layout->addLayout(buttons);
  connect(Ok, &QPushButton::clicked, this, [this] {
    // An empty result means the pattern was taken; any other text is the refusal, and the pattern
    // stays in the field so it can be edited and tried again.
    const std::string refusal = addFilter_(Pattern->text().toStdString());
    if (refusal.empty()) {
      close();
    } else {
      Reason->setText(QString::fromStdString(refusal));
    }
  });
  connect(Cancel, &QPushButton::clicked, this, &QWidget::close);
  // Enter in the pattern field goes through the same Ok handler, including the refusal path.
  connect(Pattern, &QLineEdit::returnPressed, Ok, &QPushButton::click);
  TranslateForm();
}
