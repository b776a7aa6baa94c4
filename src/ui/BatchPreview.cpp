/*
 * Shows the given lines joined by newlines in a read-only text box. The dialog has only a Close
 * button, which rejects it, and it starts at 500 by 400.
 */
#include "ui/BatchPreview.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Named.h"

TfoBatchPreview::TfoBatchPreview(const QStringList& lines, QWidget* parent)
    : TSFormOf("TfoBatchPreview", QStringLiteral("foBatchPreview"), parent) {
  setWindowTitle(QStringLiteral("Batch Preview"));
  // An empty list shows an empty box.
  Lines = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
  Lines->setReadOnly(true);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  Named(close->button(QDialogButtonBox::Close), "btClose");
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* box = new QVBoxLayout(this);
  box->addWidget(Lines);
  box->addWidget(close);
  resize(500, 400);
  TranslateForm();
}
