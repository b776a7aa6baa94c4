#pragma once

#include <QDialogButtonBox>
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
