#pragma once

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>

// The widget, given the object name by which a language file finds it.
template <class TWidget>
TWidget* Named(TWidget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Ok and Cancel of a standard button box, named "btOk" and "btCancel" for the language files.
inline QDialogButtonBox* NamedOkCancel(QDialogButtonBox* buttons) {
  if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) Named(ok, "btOk");
  if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel)) Named(cancel, "btCancel");
  return buttons;
}

// A row of a form: the field with its caption, a label named `name` for the language files.
inline QLabel* NamedRow(QFormLayout& form, const char* name, const QString& caption,
                        QWidget* field) {
  auto* label = Named(new QLabel(caption, field->parentWidget()), name);
  label->setBuddy(field);
  form.addRow(label, field);
  return label;
}
