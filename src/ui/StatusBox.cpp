/*
 * Appends time-stamped, trimmed lines, drops the oldest beyond kMaxLines and selects the last row.
 * Text joins the lines with a newline after each.
 */
#include "ui/StatusBox.h"

#include <QDateTime>

TStatusBox::TStatusBox(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("StatusBox"));
}

void TStatusBox::Add(const std::string& text) {
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  addItem(QStringLiteral("[") + stamp + QStringLiteral("] ") +
          QString::fromStdString(text).trimmed());
  while (count() > kMaxLines) delete takeItem(0);
  setCurrentRow(count() - 1);
}

std::string TStatusBox::Text() const {
  std::string all;
  for (int i = 0; i < count(); ++i) all += item(i)->text().toStdString() + "\n";
  return all;
}
