#pragma once

#include <QString>

#include <string>

class QFormLayout;
class QLineEdit;

// A row of a properties window: a caption and a value that can be selected, not changed. The
// label and the edit are named "lb" and "ed" + `name` for the language files.
QLineEdit* ReadOnlyField(QFormLayout& form, const char* name, const QString& caption,
                         const std::string& value);
// The same for a date-time value, in the locale's short form.
QLineEdit* ReadOnlyDate(QFormLayout& form, const char* name, const QString& caption, double date);
