#pragma once

#include <QDialog>
#include <QStringList>

#include "ui/SForm.h"

class QPlainTextEdit;

// "Batch Preview": the addresses a batch would add, one per line, read-only.
class TfoBatchPreview : public TSFormOf<QDialog> {
 public:
  TfoBatchPreview(const QStringList& lines, QWidget* parent);

  QPlainTextEdit* Lines;
};
