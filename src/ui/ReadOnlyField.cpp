/*
 * Adds read-only caption and value rows to a form layout. The date variant converts its value to
 * seconds since the epoch through ToTimeT, then formats it in the current locale's short form
 * before passing it to the plain row.
 */
#include "ui/ReadOnlyField.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "core/DateTime.h"

QLineEdit* ReadOnlyField(QFormLayout& form, const char* name, const QString& caption,
                         const std::string& value) {
  auto* edit = new QLineEdit(QString::fromStdString(value));
  edit->setReadOnly(true);
  edit->setObjectName(QString::fromLatin1("ed") + QString::fromLatin1(name));
  auto* label = new QLabel(caption);
  label->setObjectName(QString::fromLatin1("lb") + QString::fromLatin1(name));
  // The buddy ties the label to the edit, so a mnemonic in the caption moves focus to the value.
  label->setBuddy(edit);
  // addRow reparents both widgets to the form's widget, which then owns them.
  form.addRow(label, edit);
  return edit;
}

QLineEdit* ReadOnlyDate(QFormLayout& form, const char* name, const QString& caption, double date) {
  const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(ToTimeT(date)));
  return ReadOnlyField(form, name, caption,
                       QLocale().toString(time, QLocale::ShortFormat).toStdString());
}
